// The movie module's decoder on its own (no player, no managed runtime), so
// the sanitizer runs take it too: what a late call converts and passes
// over, and where sound a file leaves out is placed.
#include "PlatformDependent/Linux/Movie/MovieFileDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(MovieFileDecoding, OnlyThePictureShownIsConvertedAndAFarLateCallPassesOverToTheLastKeyPicture)
{
    MovieFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(VEXEL_TEST_MOVIE, error)) << error;
    EXPECT_EQ(1, decoder.ConvertedPictures());
    // 24 pictures a second: by 0.49 s pictures 0 to 11 are due, one shown.
    decoder.DecodeUntil(0.49);
    EXPECT_EQ(12, decoder.PictureNumber());
    EXPECT_EQ(2, decoder.ConvertedPictures()) << "the pictures passed by were converted too";
    EXPECT_EQ(0, decoder.SkippedPictures());

    // A call 0.8 s late (a frame that took that long): the key pictures
    // come every half second (0, 12, 24), so the decoder goes to picture 24
    // without decoding 13 to 23, and shows picture 31, the one due at 1.3 s.
    decoder.DecodeUntil(1.3);
    EXPECT_EQ(32, decoder.PictureNumber());
    EXPECT_EQ(3, decoder.ConvertedPictures());
    EXPECT_EQ(12, decoder.SkippedPictures());

    // The same picture as a decoder that was never late.
    MovieFileDecoder steady;
    ASSERT_TRUE(steady.Open(VEXEL_TEST_MOVIE, error)) << error;
    for (double t = 0.0; t < 1.3; t += 0.04)
        steady.DecodeUntil(t);
    steady.DecodeUntil(1.3);
    EXPECT_EQ(32, steady.PictureNumber());
    EXPECT_EQ(0, steady.SkippedPictures());
    EXPECT_TRUE(steady.Picture() == decoder.Picture()) << "passing over changed the picture shown";
    EXPECT_EQ(0, decoder.DamagedPackets());

    decoder.DecodeUntil(10.0);
    EXPECT_EQ(36, decoder.PictureNumber());
    EXPECT_TRUE(decoder.Ended(1.5));
}

// The sound a file leaves out, before its start or in a hole, is placed as
// silence as the pictures reach it: the stream always has sound ahead of
// the clock, however long the gap.
TEST(MovieFileDecoding, SoundALateStartOrAHoleLeavesOutIsSilenceAheadOfTheClock)
{
    for (const char* gap : {"late=0.6", "late=2.0", "hole=1.6-2.9", "hole=1.4-3.4"})
    {
        SCOPED_TRACE(gap);
        MovieFileDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(std::string(VEXEL_MOVIES_FOLDER) + "/beeps-" + gap + ".mkv", error)) << error;
        std::vector<int16_t> taken(size_t(kMovieAudioRate) * kMovieAudioChannels);
        double worst = 1e9;
        size_t takenSoFar = 0;
        for (double t = 0.0; t < 3.6; t += 0.02)
        {
            decoder.DecodeUntil(t);
            worst = std::min(worst, decoder.SoundLength() - t);
            // The audio kit takes what the clock has played.
            const size_t due = size_t(t * kMovieAudioRate);
            if (due > takenSoFar)
                takenSoFar += decoder.TakeAudio(taken.data(), due - takenSoFar);
        }
        EXPECT_GE(worst, 0.2) << "the clock came within " << worst << " s of the end of the sound placed";
    }
}
