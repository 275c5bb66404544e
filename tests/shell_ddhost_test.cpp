// ddhost, run as a separate process: register, info and unregister, and one clear line with a
// documented exit code for every kind of bad input.
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "ddhost_support.h"
#include "shell_support.h"

namespace {

using platform::Registry;
using shell_support::readText;
using shell_support::TempDir;
using shell_support::writeText;

const std::filesystem::path component = std::filesystem::path(QBX_COMPONENT_PATH).lexically_normal();

using ddhost_support::ddhost;
using ddhost_support::HostRun;
using ddhost_support::oneLine;

TEST(Ddhost, RegisterInfoUnregister) {
    TempDir dir;
    const auto registry = dir / "registry.txt";
    HostRun reg = ddhost({"register", component.string()}, registry);
    ASSERT_EQ(reg.exitCode, 0) << reg.err;
    EXPECT_EQ(reg.out, "registered " + component.string() + " in " + registry.string() + "\n");
    // After registering, the ProgID key of KernelInformation must carry the KernelInformation
    // class id as its default value.
    EXPECT_EQ(Registry(registry).value("QBXORV_Z110a0201.KernelInformation\\CLSID"),
              "{22A3D10B-053E-4BDD-A45A-FB761D08E943}");

    HostRun info = ddhost({"info"}, registry);
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.err, "");
    // Each expected line is searched as a substring of the whole output, so the order of lines and
    // any extra output are not checked; lines that end in a newline must also end where the output
    // line ends, while those without one may be followed by more text.
    for (const std::string& line : {
             "  QBXORV_Z110a0201.KernelInformation: {22A3D10B-053E-4BDD-A45A-FB761D08E943} in " + component.string(),
             "  QBXORV_Z110a0201.DDDataModel: {17C9CA56-D3A0-45C0-AEB7-6AB61BB43E43} in " + component.string(),
             std::string("  HART device: manufacturer 0x11, device type 0x0C, device revision 2\n"),
             std::string("  DeviceName: \"Sondrel II / QTR 23x / V2.0\"\n"),
             std::string("  GetLocalVersion: \" 1.4.188.39\"\n"),
             "  ServerPath: \"" + component.parent_path().string() + "\"\n",
             std::string("  StdMenuEntry(12): \"__QBX__connection_menu\"\n"),
             std::string("  DeviceIcon: 48 x 48, 24 bits per pixel\n"),
             std::string("  ManufacturerIcon: 32 x 32, 24 bits per pixel\n"),
             "DDDataModel: created from " + component.string() + "\n",
             std::string("  STRING 1000: 6 bytes, \"ORVANE\"\n"),
             std::string("  _IID_KERNELINFORMATION 1: 20 bytes, length 16, {03A1F479-32E2-4873-B2B5-BF89FCC60F20}\n"),
             std::string("    040904B0\\OLESelfRegister=\n"),
             std::string("DllCanUnloadNow: 0x00000000 (S_OK)\n"),
         })
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\nin:\n" << info.out;

    HostRun unreg = ddhost({"unregister", component.string()}, registry);
    ASSERT_EQ(unreg.exitCode, 0) << unreg.err;
    // Unregistering removes every key, so the following info has nothing to resolve and must fail
    // with exit code 3 and a single line naming the missing registration.
    EXPECT_TRUE(Registry(registry).read().empty());
    HostRun after = ddhost({"info"}, registry);
    EXPECT_EQ(after.exitCode, 3);
    EXPECT_TRUE(oneLine(after.err)) << after.err;
    EXPECT_NE(after.err.find("QBXORV_Z110a0201.KernelInformation is not registered"), std::string::npos) << after.err;
}

// With no library argument, register falls back to the .so lying in the folder of the ddhost
// executable; the expected path is normalised in the same way as the stored one.
TEST(Ddhost, RegisterDefaultsToTheLibraryNextToIt) {
    TempDir dir;
    HostRun reg = ddhost({"register"}, dir / "registry.txt");
    ASSERT_EQ(reg.exitCode, 0) << reg.err;
    const auto expected = std::filesystem::path(QBX_DDHOST_PATH).parent_path() / "QBXORV_Z110a0201.so";
    EXPECT_EQ(Registry(dir / "registry.txt").value("CLSID\\{22A3D10B-053E-4BDD-A45A-FB761D08E943}\\InprocServer32"),
              expected.lexically_normal().string());
}

TEST(Ddhost, BadInputGivesOneLineAndItsExitCode) {
    TempDir dir;
    const auto registered = dir / "registered.txt";
    const auto damaged = dir / "damaged.txt";
    const auto foreignClass = dir / "foreign.txt";
    const auto notALibrary = dir / "not-a-library.so";
    const std::string damagedText = "QBX-REGISTRY 1\nvalue before any key=1\n";
    writeText(damaged, damagedText);
    writeText(notALibrary, "not an ELF file\n");
    // Two separate registries: one stays correct, the other is changed below so its ProgID points
    // to a class the library does not provide.
    ASSERT_EQ(ddhost({"register", component.string()}, registered).exitCode, 0);
    ASSERT_EQ(ddhost({"register", component.string()}, foreignClass).exitCode, 0);
    // The ProgID is pointed at a foreign class id, and that class is registered with the real
    // library as its server, so info can load the library and then fails when asking it for that
    // class (exit code 5).
    Registry(foreignClass).update([&](Registry::Keys& k) {
        k["QBXORV_Z110a0201.KernelInformation\\CLSID"][""] = "{00000000-1111-2222-3333-444444444444}";
        k["CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32"][""] = component.string();
    });

    struct Case {
        std::vector<std::string> args;
        std::filesystem::path registry;
        int exitCode;
        std::string says;
    };
    // Exit code 2 is for bad command lines, 3 for a missing or damaged registry, 4 for a library
    // that cannot be loaded and 5 for a library without the registered class; the message is
    // matched as a substring of the error output.
    const Case cases[] = {
        {{}, registered, 2, "no command given"},
        {{"frobnicate"}, registered, 2, "unknown command frobnicate"},
        {{"--verbose", "info"}, registered, 2, "unknown option --verbose"},
        {{"--registry"}, registered, 2, "--registry needs a file name"},
        {{"info", "extra"}, registered, 2, "info: unexpected argument extra"},
        {{"register", "a.so", "b.so"}, registered, 2, "register: too many arguments"},
        {{"register", "--force"}, registered, 2, "register: unknown option --force"},
        {{"info"}, dir / "missing.txt", 3, "registry file " + (dir / "missing.txt").string() + " does not exist"},
        {{"info"}, damaged, 3, "is damaged: line 2: value outside of any [key]"},
        {{"register", component.string()}, damaged, 3, "is damaged: line 2"},
        {{"unregister", component.string()}, damaged, 3, "is damaged: line 2"},
        {{"register", (dir / "none.so").string()}, registered, 4, "cannot load " + (dir / "none.so").string()},
        {{"register", notALibrary.string()}, registered, 4, "cannot load " + notALibrary.string()},
        {{"info"}, foreignClass, 5, "does not provide class {00000000-1111-2222-3333-444444444444}"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        // The trace names the arguments and the registry file, for example "register a.so b.so
        // with registered.txt", so a failing case can be told apart within the loop.
        SCOPED_TRACE(label + "with " + c.registry.filename().string());
        HostRun run = ddhost(c.args, c.registry);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(oneLine(run.err)) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // Neither register nor unregister may rewrite a registry they failed to read.
    EXPECT_EQ(readText(damaged), damagedText);

    // --registry overrides QBX_REGISTRY for ddhost and for the library it loads.
    HostRun info = ddhost({"--registry", registered.string(), "info"}, damaged);
    // The damaged file is still the default registry here, so exit code 0 is only possible if that
    // default was never read.
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // --help succeeds even when the default registry is damaged, and its text lists the exit
    // codes.
    HostRun help = ddhost({"--help"}, damaged);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("exit codes:"), std::string::npos);
}

}  // namespace
