// One download of N bytes from a loopback server through the scripts'
// platform download (the HTTP layer pumped as the host pumps it, the body
// grown by its own rule), against libcurl's blocking transfer appending to a
// string. With the length announced the body is reserved at once; without
// it the body grows by half its room plus the chunk.
#include "PlatformDependent/iPhonePlayer/PlatformWWW.h"
#include "bench/Support/SideBySide.h"
#include "tests/Support/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

namespace
{
    size_t Append(char* bytes, size_t size, size_t count, void* user)
    {
        static_cast<std::string*>(user)->append(bytes, size * count);
        return size * count;
    }

    void BM_Download(benchmark::State& state)
    {
        const size_t bytes = size_t(state.range(0));
        const bool announced = state.range(1) != 0;
        const std::string body(bytes, 'v');
        LoopbackHttpServer server([&](const HttpTestRequest&) {
            HttpTestResponse response;
            response.body = body;
            response.sendLength = announced;
            return response;
        });
        const std::string url = server.Url("/body");
        CURL* easy = curl_easy_init();
        std::string received;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
        bool ok = true;

        RunSideBySide(
            state, int64_t(bytes),
            [&] {
                PlatformWWW* www = new PlatformWWW(url.c_str(), nullptr, -1, {}, false, 0);
                www->Retain();
                while (!www->IsDone())
                {
                    PumpHttpConnections();
                    WaitForHttpActivity(10);
                }
                ok = ok && size_t(www->GetSize()) == bytes;
                www->Release();
            },
            [&] {
                received.clear();
                received.shrink_to_fit();
                curl_easy_perform(easy);
                ok = ok && received.size() == bytes;
            });
        curl_easy_cleanup(easy);
        if (!ok)
            state.SkipWithError("a download came back short");
    }
}

BENCHMARK(BM_Download)->ArgsProduct({{64 << 10, 8 << 20}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
