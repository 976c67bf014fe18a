// The registers of analytic programmes and their subprogrammes: journal
// lines carry a programme code (jgr) and a subprogramme code (jpgr), and the
// programme reports sum them.

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "ledger/dm1_ledger.h"

namespace kovra::ledger {

using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;

namespace {

data::WriteRule programmeRule(const data::Session& s)
{
    return data::WriteRule(s, data::Right("f01"), data::WriteScope::Any);
}

// A code typed on either keyboard in the form the lines are searched by.
void searchKeyForm(Field& f)
{
    const QString key = core::mb_en2(f.asString());
    if (key != f.asString())
        f.setAsString(key);
}

} // namespace

void Dm1Ledger::setUpProgrammes()
{
    Qjavprog.setObjectName(QStringLiteral("Qjavprog"));
    Qjavprog.setSql(QStringList{"select * from javprog", "where knig=:knig", "order by jgr"});
    Qjavpprog.setObjectName(QStringLiteral("Qjavpprog"));
    Qjavpprog.setSql(QStringList{"select * from javpprog", "where (knig=:knig) and (jgr=:jgr)", "order by jpgr"});
    Qjavpprog.setMasterSource(&DQjavprog);
    auto session = [this] { return writeSession ? writeSession() : data::Session{}; };
    for (data::Query* q : {&Qjavprog, &Qjavpprog}) {
        q->setWriteRule([session] { return programmeRule(session()); });
        // Without the right, or on the backup server, nothing starts.
        auto guard = [session](Dataset& ds) {
            if (!data::mayWrite(session(), data::Right("f01"), data::WriteScope::Any))
                ds.abortSilently();
        };
        q->beforeInsert = guard;
        q->beforeEdit = guard;
        q->beforeDelete = guard;
    }
    Qjavprog.onNewRecord = [session](Dataset& ds) { F(ds, "knig")->setAsInteger(session().knig); };
    Qjavpprog.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setValue(F(Qjavprog, "knig")->value());
        F(ds, "jgr")->setValue(F(Qjavprog, "jgr")->value());
    };
    Qjavprog.addDataField(QStringLiteral("jgr"), FieldType::String, 3)->onChange = searchKeyForm;
    Qjavpprog.addDataField(QStringLiteral("jpgr"), FieldType::String, 3)->onChange = searchKeyForm;
}

void Dm1Ledger::openProgrammes()
{
    Qjavprog.close();
    Qjavprog.setParam(QStringLiteral("knig"), writeSession ? writeSession().knig : 0);
    Qjavprog.open();
    Qjavpprog.open();
}

} // namespace kovra::ledger
