// ddhost against hostile input: odd arguments, broken registries, broken libraries, and several
// processes writing the registry at once. Every failure is one "ddhost: " line on stderr with a
// documented exit code, never a signal, a hang or a stack trace; a damaged registry keeps its bytes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Registry.h"
#include "ddhost_support.h"
#include "shell_support.h"

namespace {

using platform::Registry;
using shell_support::readText;
using shell_support::TempDir;
using shell_support::writeText;

// lexically_normal removes "." and ".." segments without touching the filesystem, so every
// register and unregister below passes the same path string.
const std::filesystem::path component = std::filesystem::path(QBX_COMPONENT_PATH).lexically_normal();

// The result of one ddhost run; exitCode stays -1 unless the child exited normally, and after a
// spawn failure or a time-out err holds a marker message instead of the child's stderr.
struct Outcome {
    int exitCode = -1;  // -1: ended by a signal or killed after the time limit
    int signal = 0;
    std::string out, err;
};

// Construction starts ddhost without waiting; wait() collects it, so several processes can run at
// once, as the concurrency test needs.
class Process {
public:
    // Starts ddhost with `args` and QBX_REGISTRY set to `registry`; output goes to files in `io`.
    Process(const std::vector<std::string>& args, const std::filesystem::path& registry, const TempDir& io,
            const std::string& tag)
        : outFile_((io / (tag + ".out")).string()), errFile_((io / (tag + ".err")).string()) {
        // The child's stdout and stderr go to files opened with O_TRUNC, so each run starts with
        // empty output; the tag keeps the files of processes sharing one directory apart.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // argv[0] is the ddhost path itself, followed by the caller's arguments.
        std::vector<std::string> argStrings = {QBX_DDHOST_PATH};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers point into argStrings, which stays alive until after posix_spawn has copied
        // them.
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child gets only the environment ddhostEnvironment builds, not the test's own,
        // because envp replaces it.
        std::vector<std::string> envStrings = ddhost_support::ddhostEnvironment(registry, io.path());
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        // With pid_ at -1, wait() returns at once with exitCode -1, which fails every exit-code
        // expectation.
        if (posix_spawn(&pid_, QBX_DDHOST_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Polls every 2 ms for up to 120 s; a child still running then is killed with SIGKILL and
    // reaped, so no zombie is left, and the result has exitCode -1 and signal 0.
    Outcome wait() {
        Outcome o;
        if (pid_ < 0) {
            o.err = "cannot start ddhost";
            return o;
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // waitpid with WNOHANG returns 0 while the child is still running.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                o.err = "ddhost hung";
                return o;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Only one of the two branches applies; the output files are read only after the child has
        // ended, so they hold everything it wrote.
        if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
        o.out = readText(outFile_);
        o.err = readText(errFile_);
        return o;
    }

private:
    std::string outFile_, errFile_;
    pid_t pid_ = -1;
};

// Runs ddhost to completion, with its output files in a temporary directory of their own.
Outcome ddhost(const std::vector<std::string>& args, const std::filesystem::path& registry) {
    TempDir io;
    return Process(args, registry, io, "run").wait();
}

// True for exactly one stderr line: the "ddhost: " prefix, at least one message character, and a
// newline only at the end. "ddhost: bad\n" passes; "ddhost: a\nb\n" fails because find returns 9,
// not 11.
bool oneLine(const std::string& text) {
    return text.starts_with("ddhost: ") && text.size() > 9 && text.find('\n') == text.size() - 1;
}

// Trace text only: each argument is cut to 60 characters so the 100000-character name does not
// flood the failure output.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a.substr(0, 60);
    return s;
}

// Every test gets a fresh directory and a registry in which the component was registered. EXPECT
// rather than ASSERT lets the test go on and report its own failures.
class DdhostReliability : public ::testing::Test {
protected:
    DdhostReliability() {
        registered = dir / "registered.txt";
        Outcome r = ddhost({"register", component.string()}, registered);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    TempDir dir;
    std::filesystem::path registered;
};

// Arguments no one should type: each is refused with exit code 2 (or, for values the device cannot
// hold, accepted) and never crashes.
TEST_F(DdhostReliability, HostileArgumentsGiveOneLineAndExitCode2) {
    // Both strings are reused as a command, an option value and a variable name in the cases
    // below.
    const std::string longName(100000, 'x');
    const std::string bytes = "\xff\xfe\x01\x7f";
    const std::vector<std::vector<std::string>> cases = {
        {""},
        {"-"},
        {"--"},
        {"--registry="},
        {"--registry", ""},
        {longName},
        {bytes},
        {"info", bytes},
        {"dump", "--set", longName + "=1"},
        {"dump", "--set", bytes + "=1"},
        {"dump", "--set", "service_index=99999999999999999999"},
        {"dump", "--set", "service_index=-2147483649"},
        {"dump", "--set", "="},
        {"dump", "--set", ""},
        {"dump", "--drop", ""},
        {"dump", "--drop", "[0]"},
        {"dump", "--drop", "."},
        {"dump", "--drop", "variable_array_unit[]"},
        {"dump", "--drop", "variable_array_unit[99999999999999999999]"},
        {"dump", "--drop", "variable_array_unit[0"},
        {"dump", "--drop", "DTMData."},
        {"menu", longName},
        {"menu", bytes},
        {"menu", ""},
        {"run", longName},
        {"run", ""},
        {"run", "post_edit_V7H1", "--code", "=1"},
        {"run", "post_edit_V7H1", "--code", "145=-1"},
        {"run", "post_edit_V7H1", "--code", "99999999999=1"},
        {"run", "post_edit_V7H1", "--abort-after-send", "-1"},
        {"run", "post_edit_V7H1", "--abort-after-send", "99999999999999999999"},
        {"run", "post_edit_V7H1", "--abort-methods", ""},
        {"run", "post_edit_V7H1", "--abort-methods", ","},
        {"run", "post_edit_V7H1", "--abort-methods"},
    };
    // Each case runs against the fixture's good registry, so only the arguments can cause the
    // refusal.
    for (const auto& args : cases) {
        SCOPED_TRACE(joined(args));
        Outcome r = ddhost(args, registered);
        EXPECT_EQ(r.signal, 0);
        // The stderr shown on failure is cut to 300 characters because it may echo the long name.
        EXPECT_EQ(r.exitCode, 2) << r.err.substr(0, 300);
        EXPECT_TRUE(oneLine(r.err)) << r.err.substr(0, 300);
    }
}

// Values of every form for the variables that rules and index references read: the component
// builds what it can, writes diagnostics for what it cannot, and the host reports without crashing.
TEST_F(DdhostReliability, OddValuesOfTheVariablesThatRulesReadAreComputedOrReported) {
    // The values cover the 16- and 32-bit integer bounds, the double extremes, a subnormal double,
    // a fraction, non-numbers and the empty string.
    const std::vector<std::string> values = {"0",    "-1",    "32767", "-32768", "2147483647", "-2147483648", "1e308",
                                             "-1e308", "1e-320", "0.5", "240",  "241",        "529",         "text",
                                             "",       "nan"};
    const std::vector<std::string> variables = {"service_index",    "simulation_mode", "linearization_mode",
                                                "security_locking", "format",          "format_table_index",
                                                "variable_array_index"};
    std::vector<std::string> args = {"dump"};
    int n = 0;
    for (const auto& value : values) {
        // Each round sets all seven variables to the same value, with --force, so there is one
        // ddhost run per value.
        args = {"dump", "--force"};
        for (const auto& variable : variables) {
            args.push_back("--set");
            args.push_back(variable + "=" + value);
        }
        SCOPED_TRACE(joined(args));
        Outcome r = ddhost(args, registered);
        EXPECT_EQ(r.signal, 0);
        // Two endings are accepted: exit 0 with output that begins like a JSON object, or exit 1
        // with a single diagnostic line.
        EXPECT_TRUE(r.exitCode == 0 || (r.exitCode == 1 && oneLine(r.err))) << r.exitCode << " " << r.err;
        if (r.exitCode == 0) {
            EXPECT_TRUE(r.out.starts_with("{")) << r.out.substr(0, 200);
        }
        ++n;
    }
    EXPECT_EQ(n, static_cast<int>(values.size()));
    // A method run with an index variable that cannot be an index.
    Outcome r = ddhost({"run", "post_edit_V2H2", "--force", "--set", "format_table_index=text", "--abort-after-send", "1",
                        "--abort-methods", "post_edit_V7H0,__QBX__ResetCCFMethod"},
                       registered);
    // The same two endings are accepted for a method run that is aborted after one send.
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(r.exitCode == 0 || (r.exitCode == 1 && oneLine(r.err))) << r.exitCode << " " << r.err;
}

// Registries and libraries broken in every way we could think of; a damaged file keeps its bytes.
TEST_F(DdhostReliability, BrokenRegistriesAndLibrariesAreReportedAndNeverOverwritten) {
    // The name is both the damaged file's name and its trace label.
    struct Damage {
        const char* name;
        std::string text;
    };
    // The explicit length of 26 covers the whole "binary" literal; without it the string would end
    // at the embedded NUL.
    const Damage damages[] = {
        {"no-header", "[CLSID]\n@=x\n"},
        {"binary", std::string("QBX-REGISTRY 1\n\0\xff\x01garbage\n", 26)},
        {"bad-escape", "QBX-REGISTRY 1\n[key%G0]\n"},
        {"cut-escape", "QBX-REGISTRY 1\n[key]\nname=value%4"},
        {"unclosed-key", "QBX-REGISTRY 1\n[key\n"},
        {"empty-name", "QBX-REGISTRY 1\n[key]\n=value\n"},
        {"header-only-partly", "QBX-REGISTRY"},
    };
    // Each damaged file is given to five commands, including register and unregister, which would
    // write the registry.
    for (const Damage& d : damages) {
        const auto file = dir / d.name;
        writeText(file, d.text);
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"register", component.string()}, {"unregister", component.string()}, {"info"}, {"dump"},
                 {"run", "post_edit_V7H1"}}) {
            SCOPED_TRACE(std::string(d.name) + ": " + joined(args));
            Outcome r = ddhost(args, file);
            EXPECT_EQ(r.exitCode, 3) << r.err;
            EXPECT_TRUE(oneLine(r.err)) << r.err;
            EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
            // Comparing bytes proves that no command rewrote or truncated the damaged file.
            EXPECT_EQ(readText(file), d.text);
        }
    }

    // A registry that is a folder, and registrations that lead nowhere or to something that is
    // not our library.
    const auto folder = dir / "folder";
    // A directory where the registry file should be; the cases below expect exit code 3 for it.
    std::filesystem::create_directory(folder);
    const auto truncated = dir / "truncated.so";
    const std::string image = readText(component);
    // Only the first 2048 bytes of the component are kept, so the library cannot load completely.
    writeText(truncated, image.substr(0, 2048));  // the header, without the code it describes
    // A real shared library next to ddhost that is not the component.
    const auto notOurs = std::filesystem::path(QBX_DDHOST_PATH).parent_path() / "libqbxplatform.so";
    // Copies the fixture's registry and points the default value of every key ending in
    // \InprocServer32 at `server`, so only the server path differs from a good registration.
    auto pointingAt = [&](const std::string& name, const std::filesystem::path& server) {
        const auto file = dir / name;
        std::filesystem::copy_file(registered, file);
        Registry(file).update([&](Registry::Keys& keys) {
            for (auto& [key, values] : keys)
                if (key.ends_with("\\InprocServer32")) values[""] = server.string();
        });
        return file;
    };
    auto withoutServer = dir / "without-server.txt";
    std::filesystem::copy_file(registered, withoutServer);
    Registry(withoutServer).update([](Registry::Keys& keys) {
        // erase returns the next iterator, so no key is skipped while the server keys are removed.
        for (auto it = keys.begin(); it != keys.end();) it = it->first.ends_with("\\InprocServer32") ? keys.erase(it) : ++it;
    });
    struct Case {
        std::vector<std::string> args;
        std::filesystem::path registry;
        int exitCode;
    };
    // Exit code 3 marks an unusable registry (a directory, or no server key); 4 marks a library
    // that is missing, a directory, truncated or not the component. pointingAt runs while the
    // array is built, so its files exist before any case runs.
    const Case cases[] = {
        {{"info"}, folder, 3},
        {{"register", component.string()}, folder, 3},
        {{"dump"}, withoutServer, 3},
        {{"dump"}, pointingAt("missing-server.txt", dir / "none.so"), 4},
        {{"dump"}, pointingAt("folder-server.txt", folder), 4},
        {{"dump"}, pointingAt("truncated-server.txt", truncated), 4},
        {{"info"}, pointingAt("truncated-info.txt", truncated), 4},
        {{"run", "post_edit_V7H1"}, pointingAt("not-ours.txt", notOurs), 4},
        {{"register", truncated.string()}, registered, 4},
        {{"register", folder.string()}, registered, 4},
        {{"register", notOurs.string()}, registered, 4},
    };
    // The trace names the registry file, because several cases share the same arguments.
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args) + " with " + c.registry.filename().string());
        Outcome r = ddhost(c.args, c.registry);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(oneLine(r.err)) << r.err;
    }
}

// Processes that register and unregister the component while others write their own keys: no key
// is lost, the file stays whole, and the component is registered entirely or not at all.
TEST(DdhostRegistryConcurrency, ProcessesRegisteringAtOnceLoseNothing) {
    TempDir dir;
    const auto file = dir / "registry.txt";
    // A key written before any process starts; it must survive all the registering and
    // unregistering.
    Registry(file).update([](Registry::Keys& k) { k["keep\\me"][""] = "before"; });
    // 3 rounds of 6 ddhost processes make 18, racing 3 writers that each make 15 separate updates,
    // 45 keys in all.
    constexpr int hosts = 6, writers = 3, keysEach = 15;

    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        // Each forked child only updates the registry and leaves through _exit, skipping atexit
        // handlers and the test framework's teardown; any exception becomes exit code 4, which the
        // parent rejects.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            try {
                for (int i = 0; i < keysEach; ++i)
                    Registry(file).update([&](Registry::Keys& k) {
                        // Every writer and index give a distinct key whose value is the index.
                        k["writer" + std::to_string(w) + "\\key" + std::to_string(i)][""] = std::to_string(i);
                    });
            } catch (...) {
                code = 4;
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    // All processes start before any is waited for, so they overlap each other and the writers;
    // even hosts register and odd hosts unregister.
    std::vector<std::unique_ptr<Process>> running;
    for (int round = 0; round < 3; ++round)
        for (int h = 0; h < hosts; ++h)
            running.push_back(std::make_unique<Process>(
                std::vector<std::string>{h % 2 ? "unregister" : "register", component.string()}, file, dir,
                "host" + std::to_string(round) + "-" + std::to_string(h)));
    for (auto& p : running) {
        Outcome r = p->wait();
        // Every host must exit with 0 despite the contention.
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }

    // The file is read only after every host and writer has ended. The operator[] lookups below
    // work on this local copy, so a missing key simply reads as empty.
    Registry::Keys keys = Registry(file).read();
    EXPECT_EQ(keys["keep\\me"][""], "before");
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < keysEach; ++i)
            EXPECT_EQ(keys["writer" + std::to_string(w) + "\\key" + std::to_string(i)][""], std::to_string(i));
    // The component's own keys: those of a clean registration, all or none.
    TempDir alone;
    // A registration in an empty registry gives the exact set of keys a clean registration writes.
    ASSERT_EQ(ddhost({"register", component.string()}, alone / "r.txt").exitCode, 0);
    std::size_t present = 0, total = 0;
    for (const auto& [key, values] : Registry(alone / "r.txt").read()) {
        ++total;
        // A key counts only if it is present with identical values. For example, 3 of 5 keys
        // present fails the all-or-none check.
        present += keys.count(key) && keys.at(key) == values;
    }
    EXPECT_TRUE(present == 0 || present == total) << present << " of " << total << " keys of the registration";
    // And the last word wins: unregistering now leaves exactly the others' keys.
    ASSERT_EQ(ddhost({"unregister", component.string()}, file).exitCode, 0);
    EXPECT_EQ(Registry(file).read().size(), static_cast<std::size_t>(1 + writers * keysEach));
}

}  // namespace
