#pragma once
// "Превземање на фирма од клиент": a client of another tenant, read from
// the server of that tenant's channel, becomes a partner and is billed
// monthly through a recurring obligation.

#include "data/memtable.h"
#include "money/takeover.h"
#include "money/vendor.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <functional>
#include <memory>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::money {

class Tf_novafirma : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_novafirma(shell::Dm1Shell& shell, QWidget* parent = nullptr);
    ~Tf_novafirma() override;

    VendorSettings settings = VendorSettings::fromSettings();
    // The channel list the tenant's server is looked up in (DM1.Mserveri)
    // and the account used there (channels.*).
    std::function<QList<shell::ChannelRow>()> channels;
    std::function<data::ConnectionParams()> account = [] { return channelAccount(); };
    // The month the obligation is for (today's).
    std::function<int()> currentMonth = [] { return QDate::currentDate().month(); };

    QLineEdit* Edit1 = nullptr;            // tenant
    data::MemTable Mclients2;              // Qclients2
    data::DataSource DMclients2;
    ui::DBGrid* DBGrid1 = nullptr;
    QPushButton* Button1 = nullptr;        // "Додај фирма"
    QPushButton* Button2 = nullptr;        // "Додај во обврски"
    QLabel* Label1 = nullptr;              // the new partner's number
    QLabel* Label2 = nullptr;              // its name
    QLabel* Label3 = nullptr;              // the obligation's partner number
    QLabel* Label4 = nullptr;              // its name
    QStatusBar* StatusBar1 = nullptr;

    // Connects to the server of the typed tenant's channel and lists its
    // clients; "Додај фирма" is enabled exactly when connected.
    void conect2server(int knig);
    void Edit1Enter();
    void Edit1Exit();
    void Button1Click();
    void Button2Click();

    int newPartner() const { return m_firma; }

protected:
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillClients(const QList<ClientRow>& rows);
    std::optional<ClientRow> selectedClient() const;

    shell::Dm1Shell& m_shell;
    std::unique_ptr<data::Connection> m_conn;
    QList<ClientRow> m_clients;
    int m_knig = 0;
    int m_firma = 0;
};

extern Tf_novafirma* f_novafirma;

} // namespace kovra::money
