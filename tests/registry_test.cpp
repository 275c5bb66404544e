// The file-based registry: text form, damaged files, concurrent writers, default location.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "shell_support.h"

namespace {

using platform::Registry;
using shell_support::readText;
using shell_support::ScopedEnv;
using shell_support::TempDir;
using shell_support::writeText;

TEST(Registry, KeepsAwkwardKeysNamesAndDataThroughTheFile) {
    TempDir dir;
    // The path is three levels below the temporary folder, so this first update must create the
    // missing folders "sub" and "folder" before writing.
    Registry reg(dir / "sub" / "folder" / "registry.txt");  // folders are created on first write
    // Keys hold backslashes, braces, brackets, '=', '%' and a newline, and values hold CR/LF. The
    // names include "", a literal "@" and "x=y", and the "@" name must stay apart from the default
    // name "" in the file.
    const Registry::Keys keys = {
        {"CLSID\\{22A3D10B-053E-4BDD-A45A-FB761D08E943}\\InprocServer32",
         {{"", "/opt/a b/lib.so"}, {"ThreadingModel", "Apartment"}}},
        {"odd [key] with = and % and\nnewline", {{"@", "a value named @"}, {"x=y", "100%\r\n=done"}}},
        {"empty", {{"", ""}}},
    };
    // update hands the callback the current contents and writes back whatever the callback leaves,
    // here replacing the whole map.
    reg.update([&](Registry::Keys& k) { k = keys; });
    EXPECT_EQ(reg.read(), keys);
    // The file starts with the 15 bytes of the header line: the 14 characters "QBX-REGISTRY 1"
    // plus '\n'.
    EXPECT_EQ(readText(reg.file()).substr(0, 15), "QBX-REGISTRY 1\n");
    EXPECT_EQ(reg.value("CLSID\\{22A3D10B-053E-4BDD-A45A-FB761D08E943}\\InprocServer32"), "/opt/a b/lib.so");
    // A key that exists but lacks the asked name gives nullopt, just like a missing key on the
    // next line.
    EXPECT_EQ(reg.value("empty", "missing"), std::nullopt);
    EXPECT_EQ(reg.value("no such key"), std::nullopt);
}

// A missing file and a zero-byte file both read as empty instead of damaged, though neither has
// the header. exists() is false for the missing one, and update writes a readable file over the
// empty one.
TEST(Registry, MissingOrEmptyFileIsAnEmptyRegistry) {
    TempDir dir;
    EXPECT_TRUE(Registry(dir / "none.txt").read().empty());
    EXPECT_FALSE(Registry(dir / "none.txt").exists());
    writeText(dir / "empty.txt", "");
    EXPECT_TRUE(Registry(dir / "empty.txt").read().empty());
    Registry(dir / "empty.txt").update([](Registry::Keys& k) { k["a"][""] = "1"; });
    EXPECT_EQ(Registry(dir / "empty.txt").value("a"), "1");
}

TEST(Registry, ToleratesBlankLinesCommentsAndCrLf) {
    TempDir dir;
    // Reading skips CR before LF, blank lines and '#' comment lines. "@=" stands for the default
    // name "", and "n=" gives an empty value.
    writeText(dir / "r.txt", "QBX-REGISTRY 1\r\n\r\n# edited by hand\r\n[k]\r\n@=v\r\nn=\r\n");
    EXPECT_EQ(Registry(dir / "r.txt").read(), (Registry::Keys{{"k", {{"", "v"}, {"n", ""}}}}));
}

// For each damaged text, read throws platform::Error with REGDB_E_READREGDB and a message naming
// the file and the 1-based line. update must then fail without running its callback and without
// changing the file.
TEST(Registry, DamagedFileIsReportedWithLineAndNeverOverwritten) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Cases cover a missing or wrong header, a value before any [key], a line with no '=', an
    // unclosed or empty key, a '%' that does not begin a valid escape, and "=v", whose empty name
    // is rejected because the default name is written as "@".
    const Case cases[] = {
        {"[k]\n@=v\n", "line 1: expected the header"},
        {"\x7f\x45LF binary", "line 1: expected the header"},
        {"QBX-REGISTRY 1\n@=v\n", "line 2: value outside of any [key]"},
        {"QBX-REGISTRY 1\n[k]\nno equals sign\n", "line 3: expected [key] or name=value"},
        {"QBX-REGISTRY 1\n[k\n", "line 2: malformed key line"},
        {"QBX-REGISTRY 1\n[]\n", "line 2: malformed key line"},
        {"QBX-REGISTRY 1\n[k]\n@=50%\n", "line 3: bad %-escape in value"},
        {"QBX-REGISTRY 1\n[k]\n@=%G0\n", "line 3: bad %-escape in value"},
        {"QBX-REGISTRY 1\n[k%]\n", "line 2: bad %-escape in key"},
        {"QBX-REGISTRY 1\n[k]\n=v\n", "line 3: empty value name"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file = dir / "registry.txt";
        writeText(file, c.text);
        Registry reg(file);
        try {
            reg.read();
            ADD_FAILURE() << "read accepted a damaged file";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.code(), platform::REGDB_E_READREGDB);
            EXPECT_NE(std::string(e.what()).find("registry file " + file.string() + " is damaged: " + c.reason),
                      std::string::npos)
                << e.what();
        }
        // The flag proves that update gives up before calling the callback, so a damaged file is
        // never replaced by whatever the callback would produce.
        bool changed = false;
        EXPECT_THROW(reg.update([&](Registry::Keys& k) {
            changed = true;
            k.clear();
        }),
                     platform::Error);
        EXPECT_FALSE(changed);
        // The file must still hold exactly the bytes written above.
        EXPECT_EQ(readText(file), c.text);
    }
}

// removeTree takes "A" and keys beginning with "A\" only. "AB" and "A B" share the prefix without
// the separator, and "B\A" has "A" only as a subkey name.
TEST(Registry, RemoveTreeTakesTheKeyAndItsSubkeysOnly) {
    Registry::Keys keys = {{"A", {}}, {"A\\B", {}}, {"A\\B\\C", {}}, {"AB", {}}, {"A B", {}}, {"B\\A", {}}};
    Registry::removeTree(keys, "A");
    EXPECT_EQ(keys, (Registry::Keys{{"AB", {}}, {"A B", {}}, {"B\\A", {}}}));
}

TEST(Registry, UpdateLeavesNoTemporaryFilesBehind) {
    TempDir dir;
    Registry reg(dir / "registry.txt");
    // Three separate updates, each adding one key.
    for (int i = 0; i < 3; ++i) reg.update([&](Registry::Keys& k) { k["k" + std::to_string(i)][""] = "v"; });
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
    // Only the registry and its lock file may remain, so the lock file persists between updates
    // and anything else update writes must be gone afterwards.
    EXPECT_EQ(names, (std::set<std::string>{"registry.txt", "registry.txt.lock"}));
}

// Several processes writing at once: every key of every writer must land.
TEST(Registry, ConcurrentWritersLoseNothing) {
    TempDir dir;
    const auto file = dir / "registry.txt";
    constexpr int writers = 4, keysEach = 40;
    // The pipe works as a start barrier. Each child blocks reading it, and once the parent has
    // closed every write end, all reads return 0 at once.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    auto release = [&] {
        ::close(start[0]);
        ::close(start[1]);
    };
    for (int w = 0; w < writers; ++w) {
        pid_t pid = ::fork();
        // On a failed fork, closing the pipe frees the children already started so that they can
        // be reaped before the test fails.
        if (pid < 0) {  // let the writers started so far finish before failing
            release();
            for (pid_t child : children) ::waitpid(child, nullptr, 0);
            FAIL() << "fork: " << std::strerror(errno);
        }
        if (pid == 0) {
            ::close(start[1]);
            char go;
            ssize_t got;
            do got = ::read(start[0], &go, 1);  // released when the parent closes the pipe
            while (got < 0 && errno == EINTR);
            // Exit code 3 marks a child that was not released by end-of-file, either because the
            // read failed or because it returned a byte.
            int code = got == 0 ? 0 : 3;
            try {
                for (int i = 0; i < keysEach; ++i) {
                    // A fresh Registry per update makes each update a separate read-modify-write.
                    // A lost key would mean one writer overwrote another's change.
                    Registry(file).update([&](Registry::Keys& k) {
                        k["writer" + std::to_string(w) + "\\key" + std::to_string(i)][""] = std::to_string(i);
                    });
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", w, e.what());  // the reason, for the log
                code = 4;
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    // Closing the parent's ends releases all writers together.
    release();
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }
    Registry::Keys keys = Registry(file).read();
    // 4 writers × 40 keys = 160 keys, and no key may be missing or extra.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(writers * keysEach));
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < keysEach; ++i)
            EXPECT_EQ(keys["writer" + std::to_string(w) + "\\key" + std::to_string(i)][""], std::to_string(i));
}

// defaultFile uses QBX_REGISTRY when it is set. An empty value counts as unset, and the lookup
// falls to $XDG_CONFIG_HOME/qbx/registry.txt, then $HOME/.config/qbx/registry.txt, and throws when
// neither is available.
TEST(Registry, DefaultFileFollowsTheEnvironment) {
    {
        ScopedEnv reg("QBX_REGISTRY", "/tmp/x/registry.txt");
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(Registry::defaultFile(), "/tmp/x/registry.txt");
    }
    // Kept empty for the rest of the test, showing that an empty value does not win.
    ScopedEnv reg("QBX_REGISTRY", "");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(Registry::defaultFile(), "/cfg/qbx/registry.txt");
    }
    {
        // nullopt unsets the variable for this scope instead of setting it empty.
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(Registry::defaultFile(), "/home/u/.config/qbx/registry.txt");
        ScopedEnv noHome("HOME", std::nullopt);
        EXPECT_THROW(Registry::defaultFile(), platform::Error);
    }
}

}  // namespace
