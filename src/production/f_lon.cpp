/*
 * Shows the orders of one work-order kind and keeps the list, the number box and the session in
 * step. Showing the window reopens the kinds for the session's knig and client, picks a starting
 * kind and hands it to chooseKind, which is also the callback of the kinds list. The kinds query
 * belongs to Dm3Production, so its current row is shared with whatever else reads it, while
 * Qlon_lista is this window's own and is closed with it.
 */
#include "production/f_lon.h"

#include "data/fields.h"
#include "production/dm3_production.h"
#include "production/kindslist.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

namespace kovra::production {

Tf_lon* f_lon = nullptr;

namespace {

// A closed or empty dataset reads as an empty string, so callers can pass a query in whatever
// state it is.
QString field(const data::Dataset& ds, const char* name)
{
    return ds.isActive() && !ds.isEmpty() ? ds.fieldByName(QLatin1String(name))->asString() : QString();
}

} // namespace

Tf_lon::Tf_lon(Dm3Production& dm3, QWidget* parent) : ui::Form(parent), m_dm3(dm3)
{
    setObjectName(QStringLiteral("f_lon"));
    setCaption(QStringLiteral("ЛОН"));
    Qlon_lista.setConnection(&data::Connection::main());
    Qlon_lista.setReadOnly(true);
    Qlon_lista.setSql(QStringList{"select * from rn_nalog where (knig=:knig) and (client=:client)",
                                  "and (rn_vid=:rn_vid) order by data_start, orderno"});
    Qlon_lista.afterScroll = [this](data::Dataset&) { cobo1->setText(field(Qlon_lista, "norderno")); };

    DBGrid56 = create<ui::DBGrid>("DBGrid56");
    setUpKindsList(DBGrid56, dm3, [this](const QString& rn_vid) { chooseKind(rn_vid); });
    PageControl1 = create<QTabWidget>("PageControl1");
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DQlon_lista);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumns({{"orderno", "Налог", 80},
                         {"plankol", "Количина", 70, false, QStringLiteral("#,##0.##")},
                         {"proizvedeno", "Произведено", 80, false, QStringLiteral("#,##0.##")},
                         {"data_start", "Почеток", 80, false, QStringLiteral("dd.MM.yyyy")},
                         {"data_kraj", "Крај", 80, false, QStringLiteral("dd.MM.yyyy")},
                         {"itemno", "Артикал", 90},
                         ui::GridColumn{"aktiven", "Ак.", 30}.setYesNo(),
                         {"status", "Ста.", 35},
                         ui::GridColumn{"spremen", "Сп", 30}.setYesNo(),
                         ui::GridColumn{"pusten", "Пр", 30}.setYesNo()});
    cobo1 = create<QLineEdit>("cobo1");
    cobo1->setReadOnly(true);
    cobo1->setMaximumWidth(80);

    ui::Box form = ui::Box::vertical(this);
    form.add(DBGrid56);
    form.add(PageControl1, 1);
    ui::Box fa = ui::Box::page(PageControl1, create<QWidget>("TabFA"), QStringLiteral("FA"));
    fa.row().labelled(QStringLiteral("Налог"), cobo1).stretch();
    fa.add(DBGrid1, 1);
    for (const char* caption : {"Прием на материјали", "Излез во кројница", "Скроено", "Прием на готови",
                                "Испратено готови", "Уништување", "Прегледи"})
        ui::Box::page(PageControl1, new QWidget, QString::fromUtf8(caption));
    resize(1000, 640);
}

void Tf_lon::otvori()
{
    showNormal();
    show();
    raise();
}

void Tf_lon::FormShow()
{
    const data::Session s = m_dm3.shell().activation.current();
    data::reopen(m_dm3.Qrn_vid, {{"knig", s.knig}, {"client", s.client}});
    const data::Query& comp = m_dm3.shell().Qcomp;
    QString vid = comp.isActive() && !comp.isEmpty() ? field(comp, "rn_vid") : QString();
    // The kind held in Qcomp wins; without one, the row on which the reopened kinds query stands
    // is used.
    chooseKind(vid.isEmpty() ? field(m_dm3.Qrn_vid, "rn_vid") : vid);
}

void Tf_lon::FormActivate() { translate(); }

void Tf_lon::FormClose() { Qlon_lista.close(); }

void Tf_lon::chooseKind(const QString& rn_vid)
{
    // An empty kind leaves the kinds row and the session value alone, but the list below is still
    // reopened with it, so the orders of the previous kind do not stay on screen.
    if (!rn_vid.isEmpty()) {
        m_dm3.Qrn_vid.locate(QStringLiteral("rn_vid"), rn_vid);
        if (m_dm3.shell().Qcomp.isActive())
            m_dm3.shell().setSessionValue("rn_vid", rn_vid);
    }
    const data::Session s = m_dm3.shell().activation.current();
    data::reopen(Qlon_lista, {{"knig", s.knig}, {"client", s.client}, {"rn_vid", rn_vid}});
    // Set here as well as on scrolling: for a kind without orders this clears the number of the
    // previous one.
    cobo1->setText(field(Qlon_lista, "norderno"));
}

void Tf_lon::kindsTitleClick() { kindsListTitleClick(DBGrid56, m_dm3); }

} // namespace kovra::production
