/*
 * Shows the log_file table read only in two ways: a flat list for the session's knig, client and
 * year, and a drill-down from operator to day and workstation to single rows. The constructor
 * builds the queries, links them through data sources and hangs the grids on them, but opens none.
 * FormShow binds the session's values and opens Qlog_1 and Qlog_2; opening Qlog_2 brings up
 * Qlog_3, which brings up Qlog_4. FormClose closes all four, so each show reads the log afresh.
 */
#include "shell/f_log.h"

#include "shell/dm1shell.h"
#include "ui/layout.h"

namespace kovra::shell {

// Points at the first form constructed and still alive; a later instance leaves it as it is.
Tf_log* f_log = nullptr;

namespace {

data::Query* readOnly(QObject* owner, const char* name, const QStringList& sql)
{
    auto* q = new data::Query(owner);
    q->setObjectName(QLatin1String(name));
    q->setSql(sql);
    q->setReadOnly(true);
    return q;
}

// The operator's and the client's names, looked up in DM1's lists as they
// stand (either may be closed or absent).
void addNames(Dm1Shell& dm, data::Query* q, bool withClient)
{
    // The calculated fields must be declared before the query opens, since the handler below
    // writes to them by name for each row. The names come from lists DM1 already holds, so the SQL
    // needs no joins.
    q->addCalculatedField(QStringLiteral("user_ime"), data::FieldType::String, 45);
    if (withClient)
        q->addCalculatedField(QStringLiteral("cl_ime"), data::FieldType::String, 45);
    // The handler keeps a reference to dm, so dm must outlive the query; withClient is copied
    // because the parameter is gone when rows are calculated.
    q->onCalcFields = [&dm, withClient](data::Dataset& ds) {
        const QString user = ds.fieldByName(QStringLiteral("user_id"))->asString();
        // With the operator list closed the row still shows, just without a name.
        if (dm.Qusers.isActive())
            ds.fieldByName(QStringLiteral("user_ime"))
                ->setAsString(dm.Qusers.lookup(QStringLiteral("user_id"), user, QStringLiteral("user_ime")).toString());
        // Asked again on every calculation, so a client list that opens, closes or changes later
        // is respected. The pointer can be null, hence the test before isActive.
        data::Dataset* clients = dm.clientList();
        if (withClient && clients && clients->isActive())
            ds.fieldByName(QStringLiteral("cl_ime"))
                ->setAsString(clients->lookup(QStringLiteral("client"), ds.fieldByName(QStringLiteral("client"))->asInteger(),
                                              QStringLiteral("cl_ime"))
                                  .toString());
    };
}

} // namespace

Tf_log::Tf_log(Dm1Shell& dm, QWidget* parent) : ui::Form(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("f_log"));
    setCaption(QStringLiteral("ЛОГ на активности"));

    Qlog_1 = readOnly(this, "Qlog_1", {QStringLiteral("select * from log_file"),
                                       QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina)"),
                                       QStringLiteral("order by data,vreme")});
    addNames(m_dm, Qlog_1, false);
    // Filters on god2, while Qlog_1 filters on godina, and the two can differ in a row. With the
    // session on 2024, a row with godina 2023 and god2 2024 is missing from the first tab but
    // counted here. The grouping leaves one row per operator.
    Qlog_2 = readOnly(this, "Qlog_2", {QStringLiteral("select knig,god2,user_id from log_file"),
                                       QStringLiteral("where (knig=:knig) and (god2=:godina)"),
                                       QStringLiteral("group by knig,god2,user_id"), QStringLiteral("order by user_id")});
    addNames(m_dm, Qlog_2, false);
    // Its parameters carry the same names as fields of Qlog_2, which is how the master row feeds
    // them; renaming either side breaks the link. Forty entries by one operator on one day from
    // two workstations give two rows here. No name lookup is added, as the operator is already
    // shown in the grid of Qlog_2.
    Qlog_3 = readOnly(this, "Qlog_3", {QStringLiteral("select knig,god2,user_id,data,comp_name,comp_id from log_file"),
                                       QStringLiteral("where (knig=:knig) and (god2=:god2) and (user_id=:user_id)"),
                                       QStringLiteral("group by knig,god2,user_id,data,comp_name,comp_id"),
                                       QStringLiteral("order by data")});
    // The rows of the chosen day and workstation.
    Qlog_4 = readOnly(this, "Qlog_4", {QStringLiteral("select * from log_file"),
                                       QStringLiteral("where (knig=:knig) and (god2=:god2) and (user_id=:user_id) "
                                                      "and (comp_id=:comp_id) and (data=:data)"),
                                       QStringLiteral("order by data,vreme")});
    addNames(m_dm, Qlog_4, true);
    DQlog_1 = new data::DataSource(Qlog_1, this);
    DQlog_2 = new data::DataSource(Qlog_2, this);
    DQlog_3 = new data::DataSource(Qlog_3, this);
    DQlog_4 = new data::DataSource(Qlog_4, this);
    // Qlog_3 follows the current operator and Qlog_4 the current day and workstation. All five
    // parameters of Qlog_4 are in the select list of Qlog_3, so comp_id has to stay there although
    // no grid column shows it.
    Qlog_3->setMasterSource(DQlog_2);
    Qlog_4->setMasterSource(DQlog_3);
    // Each list opens the next one; a move of a master then reopens it.
    Qlog_2->afterOpen = [this](data::Dataset&) {
        // The test keeps a detail that is already open from being opened a second time.
        if (!Qlog_3->isActive())
            Qlog_3->open();
    };
    Qlog_3->afterOpen = [this](data::Dataset&) {
        if (!Qlog_4->isActive())
            Qlog_4->open();
    };

    auto grid = [&](const char* name, data::DataSource* src) {
        auto* g = create<ui::DBGrid>(name);
        g->setDataSource(src);
        g->setReadOnly(true);
        g->setCopyOnShiftClick(true);
        return g;
    };
    const QString stamp = QStringLiteral("dd-MM-yyyy H:mm:ss");
    DBGrid1 = grid("DBGrid1", DQlog_1);
    DBGrid1->addColumn(QStringLiteral("tmst"), QStringLiteral("Дата и време"), 130).setFormat(stamp);
    DBGrid1->addColumn(QStringLiteral("comp_name"), QStringLiteral("Компјутер"), 110);
    DBGrid1->addColumn(QStringLiteral("user_name"), QStringLiteral("User"), 80);
    DBGrid1->addColumn(QStringLiteral("user_ime"), QStringLiteral("Оператор"), 120);
    DBGrid1->addColumn(QStringLiteral("aktivnost"), QStringLiteral("Активност"), 220);
    DBGrid1->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 300);
    DBGrid2 = grid("DBGrid2", DQlog_2);
    DBGrid2->addColumn(QStringLiteral("user_id"), QStringLiteral("Оператор"), 60);
    DBGrid2->addColumn(QStringLiteral("user_ime"), QStringLiteral("Име"), 120);
    DBGrid3 = grid("DBGrid3", DQlog_3);
    DBGrid3->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80).setFormat(QStringLiteral("dd-MM-yyyy"));
    DBGrid3->addColumn(QStringLiteral("comp_name"), QStringLiteral("Компјутер"), 120);
    // This grid alone shows client and godina, because its rows are chosen by god2 and operator
    // and can belong to different clients and years.
    DBGrid4 = grid("DBGrid4", DQlog_4);
    DBGrid4->addColumn(QStringLiteral("tmst"), QStringLiteral("Дата и време"), 130).setFormat(stamp);
    DBGrid4->addColumn(QStringLiteral("client"), QStringLiteral("#"), 40);
    DBGrid4->addColumn(QStringLiteral("cl_ime"), QStringLiteral("Клиент"), 140);
    DBGrid4->addColumn(QStringLiteral("godina"), QStringLiteral("Година"), 50);
    DBGrid4->addColumn(QStringLiteral("aktivnost"), QStringLiteral("Активност"), 200);
    DBGrid4->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 260);

    PageControl1 = create<QTabWidget>("PageControl1");
    ui::Box form = ui::Box::vertical(this);
    form.add(PageControl1, 1);
    auto* TabSheet1 = create<QWidget>("TabSheet1");
    auto* TabSheet2 = create<QWidget>("TabSheet2");
    ui::Box::page(PageControl1, TabSheet1, QStringLiteral("За клиент и година")).add(DBGrid1, 1);
    ui::Box byOperator = ui::Box::page(PageControl1, TabSheet2, QStringLiteral("По оператори"), Qt::Horizontal);
    byOperator.add(DBGrid2, 1).add(DBGrid3, 1).add(DBGrid4, 3);
    resize(1100, 500);
    // Only the first instance registers itself, and the destructor clears the pointer only for
    // that same instance.
    if (!f_log)
        f_log = this;
}

Tf_log::~Tf_log()
{
    if (f_log == this)
        f_log = nullptr;
}

void Tf_log::FormShow()
{
    // Read at every show, so a change of client or year since the last one takes effect.
    const data::Session s = m_dm.scope();
    // Details close before their masters, so none is left following a master that is closing.
    // Starting from closed queries also lets the opens below run with the new parameters and fire
    // the afterOpen chain.
    for (data::Query* q : {Qlog_4, Qlog_3, Qlog_2, Qlog_1})
        q->close();
    Qlog_1->setParam(QStringLiteral("knig"), s.knig);
    Qlog_1->setParam(QStringLiteral("client"), s.client);
    Qlog_1->setParam(QStringLiteral("godina"), s.godina);
    Qlog_1->open();
    Qlog_2->setParam(QStringLiteral("knig"), s.knig);
    Qlog_2->setParam(QStringLiteral("godina"), s.godina);
    // Needs both parameters set first, because this one call also opens Qlog_3 and Qlog_4 through
    // the hooks set in the constructor.
    Qlog_2->open();
    translate();
}

void Tf_log::FormClose()
{
    // Same order as in FormShow, details first.
    for (data::Query* q : {Qlog_4, Qlog_3, Qlog_2, Qlog_1})
        q->close();
}

} // namespace kovra::shell
