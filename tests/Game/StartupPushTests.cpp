// The game's first scene in the player, as on the device: a language the
// texts lack falls back to the default, a language with two text entries
// loads both, and the notification token delivered twice is reported once to
// the push server (here a loopback server at the game's registration port).
#include "tests/Support/LoopbackHttpServer.h"
#include "tests/Support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
    const int kPushPort = 47391;

    // The port is the machine's: a test run of another checkout (or CI beside
    // a developer) would take it or post to this test's server. Every test
    // that reports to it holds this lock while it runs; this program holds it
    // from its first test until it ends.
    void HoldPushPortLock()
    {
        static int held = -1;
        if (held != -1)
            return;
        const int fd = open(VEXEL_PUSH_PORT_LOCK, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_NE(-1, fd) << "cannot open " << VEXEL_PUSH_PORT_LOCK;
        int result;
        while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR)
        {
        }
        ASSERT_EQ(0, result) << "cannot lock " << VEXEL_PUSH_PORT_LOCK;
        held = fd;
    }

    // A token of this process's own, with the space and the dash the game
    // strips: a report of any other run is told apart by it.
    std::string OwnToken(bool stripped)
    {
        char hex[16];
        snprintf(hex, sizeof hex, "%08x", unsigned(getpid()));
        return stripped ? std::string("<0a1b2c3d") + hex + ">" : std::string("<0a1b 2c3d-") + hex + ">";
    }

    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Runs the player on the start-up scene with the device's language; its
    // log, or "" when it did not end well within 10 seconds.
    std::string RunStartup(const std::string& language)
    {
        const ScratchFolder folder("startup-push");
        if (folder.Path().empty())
            abort();
        const std::string& home = folder.Path();
        const std::string log = home + "/player.log";
        std::vector<std::string> env = {"XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                        "HOME=" + home, "LANGUAGE=" + language, "VEXEL_STARTUP_DEVICE=1",
                                        "VEXEL_STARTUP_TOKEN=" + OwnToken(false)};
        const size_t own = env.size();
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool mine = false;
            for (size_t i = 0; i < own; ++i)
                mine = mine || env[i].compare(0, name.size(), name) == 0;
            if (!mine)
                env.push_back(entry);
        }
        std::vector<std::string> args = {VEXEL_PLAYER, "--headless", "--fixed-step", "0.016666667", "--frames", "240",
                                         "--size", "480x320", "--data", VEXEL_STARTUP_DATA, "--log", log};
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, VEXEL_PLAYER, nullptr, nullptr, argv.data(), envp.data()) != 0)
            return "";
        int status = 0;
        // Only a guard against a hang: the sanitizer's player on a loaded
        // machine (a build beside the suite) ran past 10 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the player ran past 90 s";
                return "";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(log);
        return ReadFile(log);
    }

    std::string Md5Hex(const std::string& text)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
        std::string hex;
        char pair[3];
        for (unsigned int i = 0; i < size; ++i)
        {
            snprintf(pair, sizeof pair, "%02x", digest[i]);
            hex += pair;
        }
        return hex;
    }

    std::string Unescape(const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '+')
                out += ' ';
            else if (text[i] == '%' && i + 2 < text.size())
            {
                out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                out += text[i];
        }
        return out;
    }

    // The fields of a url-encoded form, in order.
    std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body)
    {
        std::vector<std::pair<std::string, std::string>> fields;
        std::stringstream in(body);
        std::string pair;
        while (std::getline(in, pair, '&'))
        {
            const size_t eq = pair.find('=');
            fields.emplace_back(Unescape(pair.substr(0, eq)), eq == std::string::npos ? "" : Unescape(pair.substr(eq + 1)));
        }
        return fields;
    }
}

TEST(StartupPush, ATokenDeliveredTwiceIsReportedOnceWithItsDigest)
{
    HoldPushPortLock();
    LoopbackHttpServer server([](const HttpTestRequest&) { return HttpTestResponse{}; }, kPushPort);
    ASSERT_EQ(kPushPort, server.Port()) << "the push port is taken";
    const std::string log = RunStartup("fr_FR");
    ASSERT_NE(std::string::npos, log.find("scene checks StartupCheck: ")) << log;
    EXPECT_EQ(std::string::npos, log.find("check failed")) << log;
    // No French texts: the default language's.
    EXPECT_NE(std::string::npos, log.find("device language fr: greeting Hello, farewell Goodbye")) << log;

    // Only this run's token: the scene check of the same scene reports its
    // own, and any other run its own (the lock keeps them apart as well).
    std::vector<HttpTestRequest> requests;
    for (const HttpTestRequest& request : server.Requests())
        for (const auto& field : FormFields(request.body))
            if (field.first == "token" && field.second == OwnToken(true))
                requests.push_back(request);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("/push/register", requests[0].target);
    const auto fields = FormFields(requests[0].body);
    ASSERT_EQ(4u, fields.size()) << requests[0].body;
    EXPECT_EQ("app", fields[0].first);
    EXPECT_EQ("vexelracer", fields[0].second);
    EXPECT_EQ("device", fields[1].first);
    EXPECT_FALSE(fields[1].second.empty());
    EXPECT_EQ("token", fields[2].first);
    // Spaces and dashes go; the suffix is never sent.
    EXPECT_EQ(OwnToken(true), fields[2].second);
    EXPECT_EQ("digest", fields[3].first);
    EXPECT_EQ(Md5Hex(fields[1].second + "vexelracer" + OwnToken(true) + "vexel-push-salt"), fields[3].second);
    EXPECT_EQ(std::string::npos, requests[0].body.find("salt"));
}

TEST(StartupPush, BothEntriesOfTheDevicesLanguageLoadInOrder)
{
    // Its run reports a token as well, to whatever serves the port.
    HoldPushPortLock();
    const std::string log = RunStartup("de_DE");
    EXPECT_NE(std::string::npos, log.find("device language de: greeting Hallo, farewell Auf Wiedersehen")) << log;
    EXPECT_EQ(std::string::npos, log.find("check failed")) << log;
}
