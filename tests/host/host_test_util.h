// Helpers of the host's tests: running cantorix as a process, scratch folders, small audio
// files, and the paths of the fixture plug-ins and of the built Cantorix.so.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hosttest {

inline std::string fixture(const char* kind) { return std::string(FIXTURE_DIR) + "/fixture-" + kind + ".so"; }
inline std::string cantorixExe() { return CANTORIX_EXE; }
inline std::string cantorixSo() { return CANTORIX_SO; }
inline bool cantorixSoBuilt() { return std::filesystem::exists(CANTORIX_SO); }

// A fresh scratch folder per test.
inline std::string scratch(const std::string& name) {
    const std::string dir = std::string(HOST_TEST_TMP) + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct RunResult {
    int status = -1;  // exit status
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs cantorix with `args`, capturing standard output and error; `inChild` runs in the child
// before cantorix starts (standard input, limits, signal dispositions).
inline RunResult runCantorix(const std::vector<std::string>& args, const std::function<void()>& inChild = {}) {
    const std::string dir = std::string(HOST_TEST_TMP);
    std::filesystem::create_directories(dir);
    const std::string outPath = dir + "/stdout-" + std::to_string(::getpid());
    const std::string errPath = dir + "/stderr-" + std::to_string(::getpid());
    std::vector<std::string> argv = {cantorixExe()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (inChild) inChild();
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

// Runs cantorix with `args` with pipes as standard input (fed `input`, then closed) and
// standard output (read whole into `out`); standard error is captured as by runCantorix.
inline RunResult runCantorixPiped(const std::vector<std::string>& args, const std::string& input) {
    const std::string errPath = std::string(HOST_TEST_TMP) + "/stderr-piped-" + std::to_string(::getpid());
    std::filesystem::create_directories(HOST_TEST_TMP);
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    std::vector<std::string> argv = {cantorixExe()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(e, 2);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::thread feeder([fd = in[1], &input] {
        ::signal(SIGPIPE, SIG_IGN);
        size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    });
    RunResult r;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    feeder.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = slurp(errPath);
    std::filesystem::remove(errPath);
    return r;
}

inline std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace hosttest
