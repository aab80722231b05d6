// The Burn button's rules of a data disc as a table over the disc and the layout.

#include <gtest/gtest.h>

#include "GUI/DataWindow/DataBurnRules.h"

namespace datawindowtest {
namespace databurnrules {

using gui::DataBurnFacts;
using gui::DataBurnVerdict;

// Feeds hand-made facts about a disc and a layout to the verdict function and checks the answer,
// with no window, drive or engine taking part. Blank gives facts that let a burn start on a blank
// CD, With changes a copy of them, and the table pairs each variation with its verdict. A second
// test sweeps combinations of format, medium, disc state and destination, so that the question
// whether imported items matter stays in step with the verdict. The last test fixes which verdicts
// are questions to the user.
DataBurnFacts Blank(uint8_t mediaType, uint8_t dvdSpec) {
    DataBurnFacts facts;
    facts.hasTree = true;
    facts.treeHasItems = true;
    // discStatus is left at the default of DataBurnFacts here, and the blank CD-R row expects
    // Start from it.
    facts.formatType = 512;
    // Set for every layout, so that a row switched to format 64 gets past the VIDEO_TS checks and
    // fails only for what it changes itself.
    facts.rootHasVideoTS = true;
    facts.hasDisc = true;
    facts.mediaType = mediaType;
    facts.dvdSpec = dvdSpec;
    return facts;
}

// The facts come in by value, so the change lands on a copy and cdR or appendable can serve many
// rows. Calls nest, and the outermost change wins.
template <class Change>
DataBurnFacts With(DataBurnFacts facts, Change change) {
    change(facts);
    return facts;
}

struct Case {
    const char* what;
    DataBurnFacts facts;
    DataBurnVerdict verdict;
};

TEST(DataBurnRules, EachLayoutAndDiscGetsItsVerdict) {
    const DataBurnFacts cdR = Blank(0, 0);
    // By the row names, status 2 is an appendable disc and status 1 a closed one.
    const DataBurnFacts appendable = With(cdR, [](auto& f) { f.discStatus = 2; });
    // The row names tie spec 2 to DVD-R, 3 to DVD-RW, 4 to DVD+R, 5 to DVD+RW, 6 to DVD+R DL, 7 to
    // DVD-RAM and 8 to DVD-R DL.
    auto dvd = [](uint8_t spec, uint8_t status) {
        return With(Blank(1, spec), [status](auto& f) { f.discStatus = status; });
    };
    // A DVD+RW, a DVD-RAM or a DVD-RW formatted for restricted overwrite.
    auto inPlace = [](DataBurnFacts f) {
        // This flag outranks the disc status: dvd(3, 1) alone gives MediaClosed, the same disc
        // with the flag gives Start.
        f.overwritable = true;
        return f;
    };
    auto video = [](DataBurnFacts f) {
        // Format 64 asks for a DVD as well as a VIDEO_TS: cdR starts as it is, but video(cdR)
        // gives DvdMediaNotFound unless an image is written.
        f.formatType = 64;
        return f;
    };
    auto udf = [](DataBurnFacts f) {
        // The rows for 16 and 48 set their format in a With around udf, which runs later and so
        // replaces this 32.
        f.formatType = 32;
        f.importedData = true;
        return f;
    };
    const Case cases[] = {
        {"blank CD-R", cdR, DataBurnVerdict::Start},
        {"empty tree", With(cdR, [](auto& f) { f.treeHasItems = false; }),
         DataBurnVerdict::NoDataSelected},
        {"no tree at all", With(cdR, [](auto& f) { f.hasTree = f.treeHasItems = false; }),
         DataBurnVerdict::StopSilently},
        {"no disc", With(cdR, [](auto& f) { f.hasDisc = false; }), DataBurnVerdict::StopSilently},
        {"DVD-Video without VIDEO_TS",
         With(video(dvd(2, 0)), [](auto& f) { f.rootHasVideoTS = false; }),
         DataBurnVerdict::VideoTSNotFound},
        {"DVD-Video with a lower-case video_ts only",
         With(video(dvd(2, 0)),
              [](auto& f) {
                  // Both fields change together: without the second one the verdict would be
                  // VideoTSNotFound, as in the row before.
                  f.rootHasVideoTS = false;
                  f.videoTSNotCapitals = true;
              }),
         DataBurnVerdict::VideoTSNotCapitals},
        {"DVD-Video whose VIDEO_TS holds no VIDEO_TS.IFO",
         With(video(dvd(2, 0)),
              [](auto& f) { f.videoTSFiles = dvdvideo::VideoTsFiles::kNoManagerIfo; }),
         DataBurnVerdict::VideoTSNoIfo},
        {"DVD-Video whose VIDEO_TS files are in lower case",
         With(video(dvd(2, 0)),
              [](auto& f) { f.videoTSFiles = dvdvideo::VideoTsFiles::kNotCapitals; }),
         DataBurnVerdict::VideoTSFilesNotCapitals},
        {"a format no generator writes", With(cdR, [](auto& f) { f.formatWritten = false; }),
         DataBurnVerdict::FormatNotWritten},
        {"DVD-Video onto a CD", video(cdR), DataBurnVerdict::DvdMediaNotFound},
        {"DVD-Video onto a blank DVD-R", video(dvd(2, 0)), DataBurnVerdict::Start},
        {"DVD-Video to the ISO writer",
         With(video(cdR), [](auto& f) { f.imageDestination = true; }), DataBurnVerdict::Start},
        {"closed CD-R", With(cdR, [](auto& f) { f.discStatus = 1; }), DataBurnVerdict::MediaClosed},
        {"appendable CD, DVD-Video", video(With(appendable, [](auto& f) { f.mediaType = 1; })),
         DataBurnVerdict::MediaNotBlank},
        {"appendable CD, spanning", With(appendable, [](auto& f) { f.spanning = true; }),
         DataBurnVerdict::MediaNotBlank},
        {"appendable CD, plain data", appendable, DataBurnVerdict::Start},
        {"appendable DVD-R", dvd(2, 2), DataBurnVerdict::AskMultisession},
        {"appendable DVD+R", dvd(4, 2), DataBurnVerdict::AskMultisession},
        {"appendable DVD+R DL", dvd(6, 2), DataBurnVerdict::AskMultisession},
        {"appendable DVD-R DL", dvd(8, 2), DataBurnVerdict::AskMultisession},
        {"appendable DVD-RW", dvd(3, 2), DataBurnVerdict::Start},
        {"UDF 16 with imports on an appendable CD",
         With(udf(appendable), [](auto& f) { f.formatType = 16; }),
         DataBurnVerdict::AskMultisessionUdf},
        {"UDF 32 with imports on an appendable CD", udf(appendable),
         DataBurnVerdict::AskMultisessionUdf},
        {"UDF 48 with imports on an appendable CD",
         With(udf(appendable), [](auto& f) { f.formatType = 48; }),
         DataBurnVerdict::AskMultisessionUdf},
        {"UDF without imports", With(udf(appendable), [](auto& f) { f.importedData = false; }),
         DataBurnVerdict::Start},
        {"UDF with imports on a blank CD", udf(cdR), DataBurnVerdict::Start},
        {"UDF with imports on an appendable DVD-RW", udf(dvd(3, 2)), DataBurnVerdict::Start},
        {"DVD+RW holding data, DVD-Video", video(inPlace(dvd(5, 2))), DataBurnVerdict::Start},
        {"DVD+RW holding data, closed", inPlace(dvd(5, 1)), DataBurnVerdict::Start},
        {"DVD-RAM holding data, spanning",
         With(inPlace(dvd(7, 2)), [](auto& f) { f.spanning = true; }), DataBurnVerdict::Start},
        {"restricted-overwrite DVD-RW holding data, DVD-Video", video(inPlace(dvd(3, 2))),
         DataBurnVerdict::Start},
        {"restricted-overwrite DVD-RW holding data, closed", inPlace(dvd(3, 1)),
         DataBurnVerdict::Start},
        {"sequential DVD-RW, closed", dvd(3, 1), DataBurnVerdict::MediaClosed},
    };
    // EXPECT_EQ goes on after a failure, so one run shows all wrong rows, and the row's text tells
    // them apart, since they share one source line.
    for (const Case& c : cases)
        EXPECT_EQ(gui::dataBurnVerdict(c.facts), c.verdict) << c.what;
}

// The walk for imported items (over what may be a million) runs only where the verdict reads
// them: wherever they change the verdict, it is asked for, and a CD-R layout is spared it.
TEST(DataBurnRules, ImportedItemsAreLookedForWhereverTheyDecide) {
    int asked = 0;
    // The sweep covers 5 x 2 x 4 x 3 x 2 x 2 = 480 combinations.
    for (const uint32_t format : {512u, 16u, 32u, 48u, 64u})
        for (const uint8_t media : {0, 1})
            for (const uint8_t spec : {0, 2, 3, 5})
                for (const uint8_t status : {0, 1, 2})
                    for (const bool image : {false, true})
                        for (const bool disc : {false, true}) {
                            DataBurnFacts facts = Blank(media, spec);
                            facts.formatType = format;
                            facts.discStatus = status;
                            facts.imageDestination = image;
                            facts.hasDisc = disc;
                            // The copy differs in importedData alone, so a different verdict can
                            // only come from the imports.
                            DataBurnFacts imported = facts;
                            imported.importedData = true;
                            const bool decides =
                                gui::dataBurnVerdict(facts) != gui::dataBurnVerdict(imported);
                            // Put to the facts without imports, because the answer settles whether
                            // to go and look for them.
                            const bool asks = gui::verdictAsksImportedData(facts);
                            // The rule runs one way: asking where it makes no difference costs
                            // only a walk, but not asking where it does would give a wrong
                            // verdict.
                            EXPECT_TRUE(!decides || asks) << format << " " << int(media) << " "
                                                          << int(spec) << " " << int(status);
                            asked += asks ? 1 : 0;
                        }
    // If neither function took any notice of imports, the loop would pass without proving
    // anything.
    EXPECT_GT(asked, 0);
    // An answer that is always yes would satisfy the loop too; the plain CD-R rules it out.
    EXPECT_FALSE(gui::verdictAsksImportedData(Blank(0, 0)));
}

// MediaNotBlank stands here for a refusal and Start for a go-ahead; neither waits for an answer.
TEST(DataBurnRules, OnlyTheTwoMultisessionVerdictsAsk) {
    EXPECT_TRUE(gui::asksToContinue(DataBurnVerdict::AskMultisession));
    EXPECT_TRUE(gui::asksToContinue(DataBurnVerdict::AskMultisessionUdf));
    EXPECT_FALSE(gui::asksToContinue(DataBurnVerdict::MediaNotBlank));
    EXPECT_FALSE(gui::asksToContinue(DataBurnVerdict::Start));
}

}  // namespace databurnrules
}  // namespace datawindowtest
