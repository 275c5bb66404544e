// The audit trail: records appended to a file as JSON lines and read back for one device from a
// time on, a file that cannot be written said once, and a damaged line refused.
#include <gtest/gtest.h>

#include <regex>

#include "session/AuditTrail.h"
#include "shell_support.h"

namespace {

using session::AuditRecord;
using session::AuditTrail;

AuditRecord at(const std::string& time, const std::string& device, const std::string& variable) {
    return {time, "test (tester)", device, variable, "5 s", "3 s", "written", ""};
}

TEST(AuditTrail, RecordsAreReadBackForOneDeviceFromATimeOn) {
    shell_support::TempDir dir;
    {
        AuditTrail first(dir / "audit.jsonl");
        first.add(at("2026-12-13T09:59:59.999Z", "123456", "before"));
        first.add(at("2026-12-13T10:00:00.000Z", "123456", "same second"));
    }
    AuditTrail second(dir / "audit.jsonl");  // a later command appends
    second.add(at("2026-12-13T10:00:01.500Z", "654321", "other device"));
    second.add(at("2026-12-13T11:00:00.000Z", "123456", "later"));
    EXPECT_EQ(second.records().size(), 2u);
    EXPECT_EQ(second.fileError(), "");

    // A dataset's time is in whole seconds: the records from the start of that second on.
    const auto found = AuditTrail::load(dir / "audit.jsonl", "123456", "2026-12-13T10:00:00Z");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].variable, "same second");
    EXPECT_EQ(found[1].variable, "later");
    EXPECT_EQ(found[1].before, "5 s");
    EXPECT_TRUE(AuditTrail::load(dir / "none.jsonl", "123456", "").empty());
}

TEST(AuditTrail, AFileThatCannotBeWrittenIsSaidAndTheRecordKept) {
    shell_support::TempDir dir;
    AuditTrail trail(dir / "no folder" / "audit.jsonl");
    trail.add(at("2026-12-13T10:00:00.000Z", "123456", "level_damping"));
    EXPECT_EQ(trail.records().size(), 1u);
    EXPECT_NE(trail.fileError().find("cannot write the audit trail"), std::string::npos);
}

TEST(AuditTrail, ADamagedLineIsRefusedWithItsNumber) {
    shell_support::TempDir dir;
    shell_support::writeText(dir / "audit.jsonl", session::auditJson(at("2026-12-13T10:00:00.000Z", "1", "x")).dump() +
                                                      "\n{\"time\": 7}\n");
    try {
        AuditTrail::load(dir / "audit.jsonl", "1", "");
        FAIL() << "a damaged line was taken";
    } catch (const session::AuditError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2 is no audit record"), std::string::npos) << e.what();
    }
}

}  // namespace
