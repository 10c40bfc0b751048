// The one reader of the files the player's command line names: every kind
// of source ends, read whole or refused with the path and the reason, and a
// signal's flag ends a wait on a pipe; the data folder's check names a file
// that is a pipe, a device, a folder or too large.
#include "Classes/PlayerSources.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
    // mkdtemp replaces the X's inside templ itself, so the returned string is the folder's real
    // name. A failure gives an empty string, which callers must refuse before going on: with an
    // empty f, a path such as f + "/1" would lie in the root folder.
    std::string MakeFolder()
    {
        std::string templ = ::testing::TempDir() + "vexel-sources-XXXXXX";
        return mkdtemp(templ.data()) ? templ : std::string();
    }

    // An ASSERT here ends this helper, not the test that called it. Empty text still creates the
    // file, which truncate relies on below because it does not create one.
    void WriteText(const std::string& path, const std::string& text)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f) << path;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    // The kind is both the label in failure messages and the choice of set-up; for the two devices
    // it is also the target of the symbolic link.
    struct Row
    {
        const char* kind;
        PlayerSourceResult result;
        const char* reason; // a part of the error; "" when read
    };
}

TEST(PlayerSources, EveryKindOfSourceEndsReadOrRefused)
{
    const std::string f = MakeFolder();
    ASSERT_FALSE(f.empty());
    const Row rows[] = {
        {"file", kPlayerSourceRead, ""},
        {"empty file", kPlayerSourceRead, ""},
        {"folder", kPlayerSourceRefused, ": is a folder, not an input script"},
        {"missing", kPlayerSourceRefused, ": cannot be read: No such file or directory"},
        {"huge sparse file", kPlayerSourceRefused, ": more than 1 MiB, which is more than an input script may be"},
        {"/dev/zero", kPlayerSourceRefused, ": more than 1 MiB, which is more than an input script may be"},
        {"/dev/urandom", kPlayerSourceRefused, ": more than 1 MiB, which is more than an input script may be"},
        {"FIFO nobody writes", kPlayerSourceRefused, ": nothing came within 0.3 s"},
        {"FIFO held by a silent writer", kPlayerSourceRefused, ": nothing came within 0.3 s"},
        {"FIFO written and closed", kPlayerSourceRead, ""},
        {"FIFO nobody writes, a signal came", kPlayerSourceInterrupted, ""},
    };
    PlayerSourceLimits limits;
    limits.maxBytes = 1u << 20;
    limits.maxSeconds = 0.3;
    const std::string text = "1 quit\n";
    int number = 0;
    for (const Row& row : rows)
    {
        const std::string kind = row.kind;
        // A fresh number per row keeps the sources apart. "missing" matches no branch below, so
        // nothing is ever made at its path.
        const std::string path = f + "/" + std::to_string(++number);
        // The reader gets this flag by address. The signal row sets it before the call, so its
        // outcome does not hang on timing.
        volatile sig_atomic_t stop = 0;
        std::thread writer;
        int silent = -1;
        std::string expected;
        if (kind == "file")
        {
            WriteText(path, text);
            expected = text;
        }
        else if (kind == "empty file")
            WriteText(path, "");
        else if (kind == "folder")
            mkdir(path.c_str(), 0755);
        else if (kind == "huge sparse file")
        {
            WriteText(path, "");
            // 1 << 36 bytes is 64 GiB, all of it a hole that takes no disk blocks. The cast comes
            // before the shift because shifting a 32-bit int by 36 is undefined.
            ASSERT_EQ(0, truncate(path.c_str(), off_t(1) << 36));
        }
        else if (kind[0] == '/')
            ASSERT_EQ(0, symlink(row.kind, path.c_str()));
        else if (kind.rfind("FIFO", 0) == 0)
        {
            ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
            if (kind == "FIFO held by a silent writer")
            {
                // Both ends held here (Linux opens a FIFO for reading and
                // writing without a partner): a writer that never writes.
                silent = open(path.c_str(), O_RDWR);
                ASSERT_GE(silent, 0);
            }
            else if (kind == "FIFO written and closed")
            {
                // 200000 bytes are more than a Linux pipe holds by default (64 KiB), so the writer
                // must wait for the reader to drain it and the text arrives in several pieces. It
                // stays below the 1 MiB limit.
                expected = std::string(200000, 'x');
                // Opening a FIFO for writing alone blocks until a reader opens it, so this must
                // run beside the reader. The lambda holds path and expected by reference and has
                // to be joined before the row's scope ends.
                writer = std::thread([&] {
                    const int out = open(path.c_str(), O_WRONLY);
                    size_t done = 0;
                    while (out >= 0 && done < expected.size())
                    {
                        // A write may take just a part of what is offered; done marks where the
                        // next one goes on.
                        const ssize_t n = write(out, expected.data() + done, expected.size() - done);
                        if (n <= 0)
                            break;
                        done += size_t(n);
                    }
                    // Closing the last writing end is what gives the reader its end of file.
                    close(out);
                });
            }
            else if (kind == "FIFO nobody writes, a signal came")
                stop = 1;
        }
        std::string content, error;
        // The writer that ends is given all the time it may need: only its
        // end, never the bound, decides that case.
        PlayerSourceLimits rowLimits = limits;
        if (kind == "FIFO written and closed")
            rowLimits.maxSeconds = 300.0;
        const PlayerSourceResult result = ReadPlayerSource(path, "an input script", rowLimits, &stop, content, error);
        // Destroying a thread that is still joinable ends the program, so the join comes before
        // any check and before the row's variables go.
        if (writer.joinable())
            writer.join();
        // Closed only after the read: until then the pipe has a writer, and the reader can't take
        // silence for an end of file.
        if (silent >= 0)
            close(silent);
        // An EXPECT lets the remaining rows run and the folder be removed even when one row fails.
        EXPECT_EQ(row.result, result) << row.kind << ": " << error;
        if (row.result == kPlayerSourceRead)
        {
            EXPECT_EQ(expected, content) << row.kind;
        }
        else
        {
            // Refused and interrupted sources must hand back nothing, not even the part that was
            // read before the limit was met.
            EXPECT_TRUE(content.empty()) << row.kind;
        }
        if (row.result == kPlayerSourceRefused)
        {
            // Only the start of the error is compared, so more text may follow the reason. The
            // folder is the third row: its error must begin with f + "/3: is a folder, not an
            // input script".
            EXPECT_EQ(path + row.reason, error.substr(0, path.size() + std::string(row.reason).size())) << row.kind;
        }
    }
    (void)!system(("rm -rf '" + f + "'").c_str());
}

TEST(PlayerSources, TheDataFolderCheckNamesAFileThePlayerCannotRead)
{
    struct DataRow
    {
        const char* name; // replaced in a data folder that is otherwise whole
        const char* kind;
        const char* problem; // "" when the folder passes
    };
    const DataRow rows[] = {
        {"", "", ""},
        {"mainData", "FIFO", "mainData cannot be read: it is a pipe, not a file"},
        {"Managed/VexelEngine.dll", "/dev/zero", "VexelEngine.dll cannot be read: it is a device, not a file"},
        {"level1", "folder", "level1 cannot be read: it is a folder, not a file"},
        {"sharedassets0.assets", "huge sparse file", "sharedassets0.assets cannot be read: it is larger than 1 MiB"},
        // A folder of another name is not a data file's place.
        {"Extra", "folder", ""},
    };
    for (const DataRow& row : rows)
    {
        // Each row gets a whole folder of its own, so the one odd file is the sole difference from
        // the row that passes.
        const std::string f = MakeFolder();
        ASSERT_FALSE(f.empty());
        mkdir((f + "/Managed").c_str(), 0755);
        // The file the row replaces is left out here, because mkfifo, symlink and mkdir all fail
        // when the name is already taken.
        for (const char* name : {"mainData", "level1", "sharedassets0.assets", "Managed/VexelEngine.dll"})
            if (row.name != std::string(name))
                WriteText(f + "/" + name, "data");
        // For the first row the name is empty and no branch below matches its kind, so the folder
        // stays whole.
        const std::string path = f + "/" + row.name;
        const std::string kind = row.kind;
        if (kind == "FIFO")
            mkfifo(path.c_str(), 0644);
        else if (kind == "/dev/zero")
            ASSERT_EQ(0, symlink("/dev/zero", path.c_str()));
        else if (kind == "folder")
            mkdir(path.c_str(), 0755);
        else if (kind == "huge sparse file")
        {
            WriteText(path, "");
            ASSERT_EQ(0, truncate(path.c_str(), off_t(1) << 36));
        }
        // The bound is 1 MiB, the size the expected message names; the sparse file's 64 GiB is far
        // above it.
        const std::string found = CheckDataFolderSources(f, 1u << 20);
        // A folder that passes must give exactly the empty string. A problem is searched for
        // inside the answer, so a path may stand before the file's name.
        if (row.problem[0] == '\0')
            EXPECT_EQ("", found) << row.name;
        else
            EXPECT_NE(std::string::npos, found.find(row.problem)) << row.name << ": " << found;
        (void)!system(("rm -rf '" + f + "'").c_str());
    }
}
