#pragma once
// The ledger windows under test: the kit's scripted dialogs (messages
// recorded, questions answered as each test expects them) and recorded
// outside effects, and the ledger part of DM1 on the test database.

#include "ledger/dm1_ledger.h"
#include "ledger/ledger_fixture.h"
#include "support/ui_harness.h"

namespace kovra::ledger::testing {

class LedgerWindowTest : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        uiScope = std::make_unique<test::UiScope>();
        dialogs = &uiScope->dialogs();
        dialogs->recordMessages();
        desktop = &uiScope->desktop();
    }
    void TearDown() override { uiScope.reset(); }

    Dm1Ledger dm1{&test::db()};
    std::unique_ptr<test::UiScope> uiScope;
    test::ScriptedDialogs* dialogs = nullptr;
    test::RecordingDesktop* desktop = nullptr;
};

} // namespace kovra::ledger::testing
