#include "Platform/Drive/SgResultMapping.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Drive/SgIoTransport.h"

namespace {

using namespace platform::drive;

const uint8_t kNotReady[18] = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x02};
const uint8_t kDescriptorIllegal[8] = {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0};
const uint8_t kRecovered[18] = {0x70, 0, 0x01, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x17, 0x01};

TEST(SgResultMappingTest, KernelOutcomesBecomeResultKinds) {
    struct Case {
        const char* name;
        SgOutcome outcome;
        ResultKind kind;
        uint8_t key, asc, ascq;
        uint32_t transferred;
    } cases[] = {
        // clang-format off
        {"good",                    {0x00, 0, 0, 0, nullptr, 0},            ResultKind::Good, 0, 0, 0, 2048},
        {"short read",              {0x00, 0, 0, 48, nullptr, 0},           ResultKind::Good, 0, 0, 0, 2000},
        {"residual beyond count",   {0x00, 0, 0, 9000, nullptr, 0},         ResultKind::Good, 0, 0, 0, 0},
        {"check, fixed sense",      {0x02, 0, 0x08, 0, kNotReady, 18},      ResultKind::CheckCondition, 0x02, 0x3A, 0x02, 2048},
        {"check, descriptor sense", {0x02, 0, 0x08, 0, kDescriptorIllegal, 8}, ResultKind::CheckCondition, 0x05, 0x24, 0x00, 2048},
        {"check without sense",     {0x02, 0, 0, 0, nullptr, 0},            ResultKind::CheckCondition, 0, 0, 0, 2048},
        {"good status, real sense", {0x00, 0, 0x08, 0, kNotReady, 18},      ResultKind::CheckCondition, 0x02, 0x3A, 0x02, 2048},
        {"good status, recovered",  {0x00, 0, 0x08, 0, kRecovered, 18},     ResultKind::Good, 0, 0, 0, 2048},
        {"busy",                    {0x08, 0, 0, 0, nullptr, 0},            ResultKind::OtherStatus, 0, 0, 0, 2048},
        {"reservation conflict",    {0x18, 0, 0, 0, nullptr, 0},            ResultKind::OtherStatus, 0, 0, 0, 2048},
        {"host time-out",           {0x00, 0x03, 0, 0, nullptr, 0},         ResultKind::Timeout, 0, 0, 0, 0},
        {"driver time-out",         {0x00, 0, 0x06, 0, nullptr, 0},         ResultKind::Timeout, 0, 0, 0, 0},
        {"no connect",              {0x00, 0x01, 0, 0, nullptr, 0},         ResultKind::TransportError, 0, 0, 0, 0},
        {"host error",              {0x02, 0x07, 0x08, 0, kNotReady, 18},   ResultKind::TransportError, 0, 0, 0, 0},
        {"driver error, no sense",  {0x00, 0, 0x04, 0, nullptr, 0},         ResultKind::TransportError, 0, 0, 0, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        CommandResult r = MapSgOutcome(c.outcome, 2048);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.senseKey, c.key) << c.name;
        EXPECT_EQ(r.asc, c.asc) << c.name;
        EXPECT_EQ(r.ascq, c.ascq) << c.name;
        EXPECT_EQ(r.transferred, c.transferred) << c.name;
        EXPECT_EQ(r.status, c.outcome.status) << c.name;
    }
}

TEST(SgResultMappingTest, ZeroTimeOutIsALongExplicitOne) {
    EXPECT_EQ(EffectiveTimeoutMs(0), kLongTimeoutMs);
    EXPECT_GT(kLongTimeoutMs, 60'000u);
    EXPECT_EQ(EffectiveTimeoutMs(5000), 5000u);
}

TEST(SgResultMappingTest, NoBufferOrNoCountMeansNoData) {
    uint8_t buffer[4];
    struct Case {
        uint8_t* buffer;
        uint32_t count;
        Direction asked, sent;
    } cases[] = {
        {buffer, 4, Direction::FromDevice, Direction::FromDevice},
        {buffer, 4, Direction::ToDevice, Direction::ToDevice},
        {buffer, 4, Direction::None, Direction::ToDevice},
        {buffer, 0, Direction::FromDevice, Direction::None},
        {nullptr, 4, Direction::ToDevice, Direction::None},
    };
    for (const auto& c : cases) {
        CommandRequest request;
        request.buffer = c.buffer;
        request.byteCount = c.count;
        request.direction = c.asked;
        EXPECT_EQ(EffectiveDirection(request), c.sent);
    }
}

TEST(SgIoTransportTest, RefusedExclusiveOpens) {
    EXPECT_EQ(ClassifyExclusiveOpenError(EBUSY, true), HoldResult::Busy);
    EXPECT_EQ(ClassifyExclusiveOpenError(EBUSY, false), HoldResult::HeldByOther);
    EXPECT_EQ(ClassifyExclusiveOpenError(EACCES, false), HoldResult::Failed);
    EXPECT_EQ(ClassifyExclusiveOpenError(ENOMEDIUM, false), HoldResult::Failed);
}

TEST(SgIoTransportTest, NodeThatCannotBeOpenedGivesNoTransport) {
    EXPECT_EQ(SgIoTransport::Open("/nonexistent/sr9"), nullptr);
}

TEST(SgIoTransportTest, NodeWithoutSgIoReportsATransportError) {
    auto transport = SgIoTransport::Open("/dev/null");
    ASSERT_NE(transport, nullptr);
    const uint8_t cdb[6] = {0x00};
    CommandRequest request;
    request.cdb = cdb;
    request.cdbLength = 6;
    EXPECT_EQ(transport->Execute(request).kind, ResultKind::TransportError);
    request.cdbLength = 17;
    EXPECT_EQ(transport->Execute(request).kind, ResultKind::TransportError);
    EXPECT_GT(transport->MaxTransferBytes(), 0u);
    EXPECT_EQ(transport->TakeExclusive(), HoldResult::Taken);
    EXPECT_TRUE(transport->HoldsExclusive());
    transport->ReleaseExclusive();
    EXPECT_FALSE(transport->HoldsExclusive());
}

}  // namespace
