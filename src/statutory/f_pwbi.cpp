/*
 * Three buttons start exports, and each click builds a fresh BiFiles from the connection and the
 * current session. Progress text comes back through a callback to the status bar. The partner rows
 * are borrowed from the open partner window, so that window must exist before partners can be
 * exported.
 */
#include "statutory/f_pwbi.h"

#include "core/errors.h"
#include "ledger/masters/f_firmi.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QApplication>

namespace kovra::statutory {

Tf_pwbi* f_pwbi = nullptr;

Tf_pwbi::Tf_pwbi(data::Connection& conn, shell::Dm1Shell& shell, QWidget* parent)
    : ui::Form(parent), m_conn(conn), m_shell(shell)
{
    setCaption(QStringLiteral("Power Bi"));
    auto button = [this](const char* name, const char* caption, void (Tf_pwbi::*click)()) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        ui::onClick(b, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return b;
    };
    Button1 = button("Button1", "Firmi xls", &Tf_pwbi::Button1Click);
    Button2 = button("Button2", "Firmi_csv", &Tf_pwbi::Button2Click);
    Button3 = button("Button3", "Fin", &Tf_pwbi::Button3Click);
    StatusBar1 = create<QStatusBar>("StatusBar1");
    partners = []() -> data::Dataset& {
        // Runs anew for each export. With the window closed the exception goes up to ui::guard
        // around the click; in Button3Click that happens after exportLedger has already run.
        if (!ledger::f_firmi)
            throw core::KovraError(QStringLiteral("Прозорецот со фирми не е отворен"));
        ledger::f_firmi->Fir_Refr();
        return ledger::f_firmi->Qfirmi;
    };

    ui::Box page = ui::Box::vertical(this);
    page.row().add(Button1).add(Button2).add(Button3).stretch();
    page.stretch();
    page.add(StatusBar1);
}

BiFiles Tf_pwbi::files()
{
    BiFiles f(m_conn, m_shell.session(), BiOptions{});
    f.status = [this](const QString& text) {
        StatusBar1->showMessage(text);
        // Repaints the message while the export holds the event loop. User input is kept back, so
        // a second click cannot start another export inside this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    f.today = today;
    return f;
}

bool Tf_pwbi::ProveriFolder()
{
    return files().ProveriFolderId();
}

void Tf_pwbi::export_firmi_xlsx()
{
    files().export_firmi_xlsx(partners());
}

void Tf_pwbi::Button1Click()
{
    export_firmi_xlsx();
}

void Tf_pwbi::Button2Click()
{
    BiFiles f = files();
    f.ProveriFolderId();
    f.exportPartners(partners(), 0);
}

void Tf_pwbi::Button3Click()
{
    BiFiles f = files();
    f.ProveriFolderId();
    f.exportLedger();
    f.exportPartners(partners(), 1);
}

} // namespace kovra::statutory
