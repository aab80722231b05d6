/*
 * Checks LimitedWrite, a device that passes writes on to another until a byte limit would be
 * exceeded. One test puts it under the property list writer, the other calls write() directly.
 */
#include "Platform/Kit/Core/Files/LimitedWrite.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace {

using platform::kit::LimitedWrite;
using platform::kit::PropertyList;

// A document written through the limit is the whole document when it fits, and no more than
// the limit with the write failed when it does not.
TEST(LimitedWriteTest, PassesWritesOnUpToItsLimitAndRefusesThePastIt) {
    const QVariantMap value{{QStringLiteral("block"), QByteArray(50000, 'b')}};
    const QByteArray whole = PropertyList::write(value).value_or(QByteArray());
    ASSERT_FALSE(whole.isEmpty());
    // The limits stand on either side of the exact size: a document just as long as the limit
    // fits, and one byte less fails it.
    const struct {
        qint64 limit;
        bool fits;
    } cases[] = {{whole.size(), true}, {whole.size() + 1, true}, {whole.size() - 1, false},
                 {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        QBuffer target;
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        LimitedWrite limited(target, c.limit);
        EXPECT_EQ(PropertyList::write(value, limited), c.fits);
        EXPECT_EQ(limited.exceeded(), !c.fits);
        if (c.fits)
            EXPECT_EQ(target.data(), whole);
        else
            EXPECT_LE(target.data().size(), c.limit);
    }
}

TEST(LimitedWriteTest, AWriteOnceRefusedStaysRefused) {
    QBuffer target;
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    // With a limit of 4, "abc" leaves room for one byte. "de" is refused whole, not cut to "d",
    // and the later "d" is refused although it would fit, so the target never gets bytes that
    // follow a gap.
    LimitedWrite limited(target, 4);
    EXPECT_EQ(limited.write("abc", 3), 3);
    EXPECT_EQ(limited.write("de", 2), -1);
    EXPECT_EQ(limited.write("d", 1), -1);
    EXPECT_TRUE(limited.exceeded());
    EXPECT_EQ(target.data(), QByteArray("abc"));
}

}  // namespace
