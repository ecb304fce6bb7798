// What reading a manifest costs in memory: for a manifest a backup writes and for hostile
// documents just under the size limit (nested arrays, tiny values), each read in a child
// process of its own, its peak resident memory against the file's size.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "backup/Manifest.h"
#include "link/Line.h"

namespace {

namespace fs = std::filesystem;
using namespace kalix::backup;

constexpr std::size_t kTarget = 62u << 20;  // bytes, under the 64 MiB limit

void WriteNested(const fs::path& p) {
    std::ofstream out(p, std::ios::binary);
    out << std::string(kTarget / 2, '[') << std::string(kTarget / 2, ']');
}

// HEAD, then UNIT again and again up to about the target size, then TAIL.
std::function<void(const fs::path&)> Repeated(std::string head, std::string unit,
                                              std::string tail) {
    return [=](const fs::path& p) {
        std::ofstream out(p, std::ios::binary);
        out << head;
        for (std::size_t n = 0; n < kTarget / unit.size(); ++n) out << unit;
        out << tail;
    };
}

const std::string kManifestHead =
    R"({"kind": "Kalix backup", "format": 1, "created": "", "top": [], "folders": [],)"
    R"( "objects": [], "x": [0)";

// As a backup writes it: many objects in a few folders.
void WriteReal(const fs::path& p) {
    TManifest m;
    for (int f = 0; f < 100; ++f)
        m.folders.push_back({{"DIR" + std::to_string(f)}, "DIR" + std::to_string(f)});
    for (int i = 0; i < 200000; ++i) {
        const std::string folder = "DIR" + std::to_string(i % 100);
        const std::string name = "Obj" + std::to_string(i);
        m.objects.push_back({{folder, name},
                             folder + "/" + name,
                             0x2A2C,
                             100,
                             109,
                             std::string(64, 'a'),
                             "2024-05-01T12:00:00Z"});
    }
    WriteManifest(p.string(), m);
}

struct Case {
    const char* what;
    std::function<void(const fs::path&)> write;
};

}  // namespace

// Reads the manifest and says what came of it; the peak memory is this process's own.
int Read(const char* file) {
    try {
        ReadManifest(file);
        std::printf("read");
    } catch (const kalix::Exception& e) {
        std::printf("refused: %s", e.what());
    }
    return 0;
}

// Runs `step` in a child process, so that the parent's memory stays small.
bool InChild(const std::function<void()>& step) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        step();
        _exit(0);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--read") return Read(argv[2]);
    char name[] = "/tmp/tethra-manifest-bench-XXXXXX";
    if (!::mkdtemp(name)) return 1;
    const fs::path dir = name;
    const Case cases[] = {
        {"written by a backup (200000 objects)", WriteReal},
        {"nested arrays", WriteNested},
        {"tiny values", Repeated(kManifestHead, ",0", "]}")},
        {"empty objects", Repeated("[{}", ",{}", "]")},
        // The costliest shapes that pass the reckoning: values spaced out to just under it.
        {"values, 4 bytes each", Repeated("[0", "  ,0", "]")},
        {"empty objects, 10 bytes each", Repeated("[{}", "       ,{}", "]")},
    };
    std::printf("%-38s %10s %12s %8s  %s\n", "manifest", "size MB", "peak RSS MB", "ratio",
                "result");
    for (const Case& c : cases) {
        const fs::path file = dir / "manifest.json";
        if (!InChild([&] { c.write(file); })) return 1;
        const double size = static_cast<double>(fs::file_size(file)) / (1 << 20);
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return 1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::execl(argv[0], argv[0], "--read", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(pipeFds[1]);
        std::string result;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            result.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        const double peak = static_cast<double>(usage.ru_maxrss) / 1024;
        std::printf("%-38s %10.1f %12.1f %8.1f  %s\n", c.what, size, peak, peak / size,
                    result.substr(0, 110).c_str());
    }
    fs::remove_all(dir);
    return 0;
}
