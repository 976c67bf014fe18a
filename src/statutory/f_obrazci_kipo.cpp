// The tab "КИПО" of the tax-office forms window: the quarter's claims on
// and liabilities to partners abroad, their workbook and XML file.

#include "statutory/f_obrazci.h"

#include "ledger/reports/reps.h"
#include "shell/clients.h"
#include "shell/glaven0.h"
#include "shell/translation.h"
#include "statutory/profittaxxml.h"
#include "ui/layout.h"

#include <QApplication>
#include <QLabel>

namespace kovra::statutory {

// Builds the tab for claims on and liabilities to partners abroad and hands the work to a KipoTab,
// which holds both result sets. The grids read MkipoA and MKipoB through the window's sources
// m_kipoA and m_kipoB. Both click handlers use m_kipo and the controls, so the tab must be built
// before either runs. Computing and writing the XML are separate commands, and each reads the
// quarter from Edit3 at the moment of the click.
void Tf_obrazci::buildKipoTab()
{
    auto* page = PageControl1->findChild<QWidget*>(QStringLiteral("TabSheetKipo"));
    // A QWidget takes only one layout, so the page's old one must go before ui::Box sets its own.
    // Deleting a null layout does nothing.
    delete page->layout();
    m_kipo = std::make_unique<KipoTab>(m_dm5.Qddv04A.connection(), [this] { return m_dm5.session(); },
                                       []() -> ledger::Tf_reps& {
                                           // The reports window is looked up only when KipoTab
                                           // asks for it, so the tab can be built before that
                                           // window exists.
                                           if (!ledger::f_reps)
                                               throw core::KovraError(QStringLiteral("Формата за извештаи не е отворена"));
                                           return *ledger::f_reps;
                                       });
    m_kipo->progress = [this](const QString& text) {
        status(text);
        // Lets the status text repaint during a long computation. User input stays excluded, so a
        // second click cannot start another run inside the first.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    m_kipo->translate = [](const QString& text) {
        // Without a main window or its translation the text passes through unchanged.
        return shell::Glaven0 && shell::Glaven0->translation ? shell::Glaven0->translation->Prevedi(text) : text;
    };
    m_kipoA.setDataset(&m_kipo->MkipoA);
    m_kipoB.setDataset(&m_kipo->MKipoB);

    Edit3 = create<QLineEdit>("Edit3", QStringLiteral("1"));
    Edit3->setMaximumWidth(40);
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("По конта  "));
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("По фирми  "));
    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral("121,221,111  123-223-211"));
    CheckBox6->setChecked(true);
    Button11 = create<QPushButton>("Button11", QStringLiteral("КИПО"));
    Image5 = ui::asCommand(create<ui::ClickLabel>("Image5", QStringLiteral("XML")), QStringLiteral("Креирање на XML фајл"),
                           [this] { ui::guard([this] { Image5Click(); }); });
    // Both grids share one column set; only the heading of kod1 ("A" or "Б") and the source
    // differ.
    const auto grid = [this](const char* name, data::DataSource* source, const QString& kind) {
        auto* g = create<ui::DBGrid>(name);
        const QString money = QStringLiteral("#,##0.00");
        g->addColumns({{"kod1", kind, 30},
                       {"valuta", "Валута", 50},
                       {"kodvaluta", "Код", 50},
                       {"zemja", "Земја", 140},
                       {"kodzemja", "Код", 50},
                       {"pocetna", "Почетна", 100, true, money},
                       {"zgolemuva", "Зголемување", 100, true, money},
                       {"namaluva", "Намалување", 100, true, money},
                       {"sostojba", "Состојба", 100, true, money},
                       {"nadgodina", "Над 1 година", 100, true, money}});
        g->setReadOnly(true);
        g->setDataSource(source);
        return g;
    };
    DBGrid10 = grid("DBGrid10", &m_kipoA, QStringLiteral("A"));
    DBGrid11 = grid("DBGrid11", &m_kipoB, QStringLiteral("Б"));

    ui::Box tab = ui::Box::vertical(page);
    tab.row().labelled(QStringLiteral("Квартал"), Edit3).add(CheckBox4).add(CheckBox5).add(CheckBox6).add(Button11)
        .spacing(12).add(Image5).stretch();
    tab.add(new QLabel(QStringLiteral("<b>А. ПОБАРУВАЊА</b>")));
    tab.add(DBGrid10, 1);
    tab.add(new QLabel(QStringLiteral("<b>Б. ОБВРСКИ</b>")));
    tab.add(DBGrid11, 1);
    ui::onClick(Button11, [this] { Button11Click(); });
}

void Tf_obrazci::Button11Click()
{
    // The values are given by position: by accounts, by partners, then only the listed groups.
    const KipoOptions options{CheckBox4->isChecked(), CheckBox5->isChecked(), CheckBox6->isChecked()};
    try {
        m_kipo->compute(Edit3->text(), options);
    } catch (const core::KovraError&) {
        // An aborted run would leave its last progress text standing. The error itself goes on to
        // the caller.
        status(QString());
        throw;
    }
}

void Tf_obrazci::Image5Click()
{
    const data::Query& c = m_clients.Qclients;
    if (!c.isActive() || c.isEmpty())
        return;
    const KipoTab::XmlWritten written = m_kipo->writeXml(Edit3->text(), xmlClient(c));
    // Memo1 also shows the VAT return's XML, so this text replaces whatever was there.
    Memo1->setPlainText(written.text);
    afterSave(written.path, {.clipboard = true, .statusBar = StatusBar1, .statusSuffix = CopyHint});
}

} // namespace kovra::statutory
