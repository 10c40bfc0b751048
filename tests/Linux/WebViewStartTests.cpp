// The web view module's own process: a headless page's private X server.
#include "PlatformDependent/Linux/PlatformModule.h"
#include "PlatformDependent/Linux/WebView/WebViewModule.h"
#include "Runtime/Threads/StartRefusal.h"
#include "tests/Support/UnderProcessLimit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The private server refused for the limit on processes and threads: the
// page is not shown, as without the server, and the reason names the limit
// (it said only that the server could not be started). The module links
// none of the engine: it hands back the system's code and what it was
// starting, and the player's side reads them.
TEST(WebViewStart, APrivateServerRefusedForTheProcessLimitNamesIt)
{
    std::string error;
    auto entry = reinterpret_cast<VexelWebViewModuleEntry>(LoadPlatformModule(VEXEL_WEBVIEW_MODULE_FILE, VEXEL_WEBVIEW_MODULE_ENTRY, error));
    ASSERT_NE(nullptr, entry) << error;
    const VexelWebViewModuleTable* table = entry();
    ASSERT_EQ(kWebViewModuleVersion, table->version);
    EXPECT_EQ(0, CheckUnderAProcessLimitOfOne([table] {
        VexelWebPage* page = table->create(nullptr);
        char reason[512] = "";
        int startError = 0;
        const int shown = table->show(page, {0, 0, 100, 80}, {0, 80, 100, 20}, 100, 100, 1, reason, sizeof reason, &startError);
        if (shown != 0)
            return 1;
        if (ReadStartRefusal(reason, startError).Text() != "cannot start the X server (Xvfb): the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) "
                                   "is 1, and the user's processes and threads have reached it")
        {
            fprintf(stderr, "said: %s (%d)\n", reason, startError);
            return 2;
        }
        return 0;
    })) << "1: shown, 2: what was said, 253: threw";
}
