// The main window's own menu commands: the items and standards windows, the
// server's speed, the switch to the backup copy of the data, "About" and
// the versions, and the tiles' pop-up items.

#include "shell/glaven0.h"

#include "core/formats.h"
#include "data/connection.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_about.h"
#include "shell/f_conn2.h"
#include "shell/f_helpdesk.h"
#include "shell/f_standardi.h"
#include "shell/f_verzija.h"
#include "shell/serverspeed.h"
#include "shell/session.h"
#include "shell/version.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"

#include <QMenu>

namespace kovra::shell {

namespace {

const QString kToBackup = QStringLiteral("Конекција на БЕКАП сервер");
const QString kBackToLive = QStringLiteral("Вратете се во Реалноста");

void showWindow(ui::Form* form)
{
    if (!form)
        return;
    form->showNormal();
    form->raise();
    form->activateWindow();
}

} // namespace

void TGlaven0::buildCommandItems()
{
    Artikli1 = addMenuItem(Tabeli1, "Artikli1", QStringLiteral("Артикли"), [this] { Artikli1Click(); });
    Standardi1 = addMenuItem(Tabeli1, "Standardi1", QStringLiteral("Стандарди"), [this] { Standardi1Click(); });

    Pomos1->addSeparator();
    BrzinaServer1 =
        addMenuItem(Pomos1, "BrzinaServer1", QStringLiteral("Брзина на врска со сервер"), [this] { BrzinaServer1Click(); });
    BekapServer1 = addMenuItem(Pomos1, "BekapServer1", kToBackup, [this] { BekapServer1Click(); });
    BekapServer1->setCheckable(true);
    BekapServer1->setToolTip(QStringLiteral("Можност да се контирате на бекап податоци од пред некој ден."));
    Pomos1->setToolTipsVisible(true);
    Pomos1->addSeparator();
    ZaProgramot1 = addMenuItem(Pomos1, "ZaProgramot1", QStringLiteral("За програмот"), [] { showWindow(f_about); });

    LogirajDrug1 =
        addMenuItem(menu_glaven, "LogirajDrug1", QStringLiteral("Логирај се со друг оператор"), [this] { Timer2->start(); });
    OtstraniKlient1 = addMenuItem(menu_glaven, "OtstraniKlient1", QStringLiteral("Отстрани го клиентот од тековна година"),
                                  [this] { OtstraniKlient1Click(); });
    BekapServer2 = addMenuItem(menu_glaven, "BekapServer2", kToBackup, [this] { BekapServer1Click(); });
    addMenuItem(menu_glaven, "HELPDESK2", QStringLiteral("HELP DESK"), [this] {
        helplokacija = QStringLiteral("Glaven ekran:");
        CaptureWindow0();
        showHelpDesk(*this);
    });
    menu_glaven->addSeparator();
    IzleziPopup1 = addMenuItem(menu_glaven, "IzleziPopup1", QStringLiteral("Излези без снимање"), [] { terminateProgram(); });
    connect(menu_glaven, &QMenu::aboutToShow, this, [this] { OtstraniKlient1->setEnabled(prava.isAdministrator()); });

    Label13->setToolTip(QStringLiteral("Приказ на сите измени во програмот."));
    Label13->setText(core::shortDateText(releaseDate()));
    ui::asCommand(Label1, Label13->toolTip(), [this] { showVersions(); });
    ui::asCommand(Label13, Label13->toolTip(), [this] { showVersions(); });
}

void TGlaven0::Artikli1Click()
{
    if (!prava.has(QStringLiteral("f02"))) {
        showMessage(QStringLiteral("Немате материјална евиденција"));
        return;
    }
    if (itemsWindowOpener)
        itemsWindowOpener();
}

void TGlaven0::Standardi1Click()
{
    if (requireAdministrator())
        showWindow(f_standardi);
}

void TGlaven0::BrzinaServer1Click()
{
    const data::ConnectionParams params = data::Connection::main().params();
    showMessage(serverSpeedReport(params.host, params.port));
}

void TGlaven0::BekapServer1Click()
{
    // A checkable item has toggled its own check before this runs; the
    // check follows the server the program is on.
    if (serverno > 0) {
        const bool backup = aktuelnakonekcija;
        aktuelnakonekcija = !backup;
        // Writes refuse at once, not only after the next activation.
        dm1().activation.setLiveServer(aktuelnakonekcija);
        Image4->setVisible(aktuelnakonekcija);
        Label11->setVisible(aktuelnakonekcija);
        Label5->setEnabled(aktuelnakonekcija);
        BekapServer1->setText(backup ? kBackToLive : kToBackup);
        BekapServer2->setText(BekapServer1->text());
        setCaption(backup ? QStringLiteral("Kovra - Снимка") : QStringLiteral("Kovra"));
        if (F_conn2) {
            F_conn2->Edit1->clear();
            F_conn2->Edit1->setEnabled(true);
            F_conn2->StatusBar1->showMessage(backup ? QStringLiteral("Конекција со Бекап сервер ...")
                                                    : QStringLiteral("Конекција со сервер ..."));
        }
        // Reconnect without the word, and the lists read again on the new
        // server; the session ends in the record before the connection goes.
        directconect = true;
        mozekonekcija = true;
        pipi = true;
        comp0();
        if (F_conn2)
            F_conn2->showModal();
    }
    refreshServerLabels();
}

void TGlaven0::refreshServerLabels()
{
    BekapServer1->setChecked(!aktuelnakonekcija);
    Label14->setVisible(!aktuelnakonekcija);
    Label1->setVisible(aktuelnakonekcija);
    Label13->setVisible(aktuelnakonekcija);
    Dm1Shell& dm = dm1();
    DBText10->setDataSource(&dm.DQverzii);
    DBText10->setDataField(QStringLiteral("verzija"));
    // The newest version the server lists; on the backup copy, how far it
    // was kept up to date.
    if (data::Connection::main().isOpen() && (!aktuelnakonekcija || !dm.Qverzii.isActive()))
        dm.reopenVersions();
}

void TGlaven0::showVersions() { showWindow(f_verzija); }

void TGlaven0::OtstraniKlient1Click()
{
    if (!m_clients || !prava.isAdministrator())
        return;
    data::Query& list = m_clients->Qaktivni;
    if (!list.isActive() || list.isEmpty())
        return;
    // The list's guards allow the change while the main window hands it
    // over; on the backup copy they refuse it.
    m_clients->kadesum = 2;
    try {
        list.remove();
    } catch (...) {
        m_clients->kadesum = 1;
        throw;
    }
    m_clients->kadesum = 1;
}

} // namespace kovra::shell
