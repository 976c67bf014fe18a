#pragma once
// The workstation's session as one typed value: tenant, client, year,
// language, operator and rights, the groups that key partners, accounts and
// vouchers, and every joined key built from them in one place. The session's
// owner (the shell's session record) announces each activation through a
// SessionHub; data-module parts and windows subscribe to it.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::data {

class Query;

// The 0/1 right columns of the operator (`users`), as read at login or afresh.
class Rights {
public:
    Rights() = default;
    explicit Rights(QHash<QString, int> values) : m_values(std::move(values)) {}

    bool has(const QString& column) const { return m_values.value(column.toLower()) == 1; }
    void set(const QString& column, bool on) { m_values.insert(column.toLower(), on ? 1 : 0); }
    bool isAdministrator() const { return has(QStringLiteral("f00")); }
    // May change a module's data: only the f column of the pair counts; a
    // view-only r right never allows a write.
    bool mayChange(const QString& fColumn) const { return has(fColumn); }
    // May look at a module: either column of the pair.
    bool mayView(const QString& fColumn, const QString& rColumn) const { return has(fColumn) || has(rColumn); }
    // Terms collection mode (and the makers' boxes): an administrator with
    // the collection right.
    bool collectionMode() const { return isAdministrator() && has(QStringLiteral("f_termini")); }

private:
    QHash<QString, int> m_values;
};

struct Session {
    int knig = 0;          // tenant
    int client = 0;
    int godina = 0;        // business year
    int lng = 0;           // 0 no translation, 1 own language, 2.. foreign
    QString userId;        // logged-in operator
    Rights rights;         // of that operator
    int grupaf = 0;        // partner group of the client
    int grupap = 0;        // item group of the client
    QString grupak;        // chart group of the tenant for the year
    QString grkplus;       // chart suffix of the client and year
    int grupa_kn = 0;      // voucher group
    QString podgrupa_kn;   // voucher subgroup
    QString gr_pl;         // payroll group of the client
    QString compId;        // workstation identity
    QString compName;
    QString userName;      // system user
    QString clientName;    // name and place of the client
    QString clientPlace;
    // What the write check reads (data/guard.h): the live server (false on a
    // backup server's copy), a view-only session, and the lock of the
    // client's business year (aktivni.zk).
    bool liveServer = true;
    bool viewOnly = false;
    bool yearLocked = false;

    bool isOpen() const { return knig != 0; }

    // ---- joined keys
    QString kcg() const { return kcgOf(godina); }
    QString kcgOf(int year) const { return join(knig, client) + u'#' + QString::number(year); }
    QString kcgp() const { return kcg() + u'#' + podgrupa_kn; }
    QString kn_cli() const { return join(knig, client); }
    QString kn_user() const { return QString::number(knig) + u'#' + userId; }
    QString kn_kgr() const { return QString::number(knig) + u'#' + grupak + grkplus; }
    QString kn_fgr() const { return join(knig, grupaf); }
    QString kn_pgr() const { return join(knig, grupap); }
    QString kn_cli_pl() const { return QString::number(knig) + u'#' + gr_pl; }
    // A partner's and an account's key in this session's groups.
    QString cfirma(int firma) const { return kn_fgr() + u'#' + QString::number(firma); }
    QString ckonto(const QString& konto) const { return kn_kgr() + u'#' + konto; }
    // An item's key in this session's item group, a warehouse's key in the
    // client and year, and an item's stock key in that warehouse.
    QString citemno(const QString& itemno) const { return kn_pgr() + u'#' + itemno; }
    QString kcgm(const QString& mag) const { return kcg() + u'#' + mag; }
    QString kcgmi(const QString& mag, const QString& itemno) const { return kcgm(mag) + u'#' + itemno; }

private:
    static QString join(int a, int b) { return QString::number(a) + u'#' + QString::number(b); }
};

// Announces activations. Datasets that follow the session are closed
// together, given the new session's parameters and reopened if they were
// open; activation steps then run in the order they subscribed (parts are
// built lower subsystem first, so lower steps run first). A subscription
// with a context object ends when that object is destroyed.
class SessionHub {
public:
    SessionHub() = default;
    SessionHub(const SessionHub&) = delete;
    SessionHub& operator=(const SessionHub&) = delete;

    using Binder = std::function<void(Query&, const Session&)>;
    using Step = std::function<void(const Session&, bool reload)>;

    void followDataset(Query* query, Binder bind);
    void onActivation(const QObject* context, Step step);
    void onActivation(Step step) { onActivation(nullptr, std::move(step)); }

    // Every following dataset: close (pending changes applied under the
    // session still current, through the dataset's write rule), bind,
    // reopen those that were open. Closed ones stay closed but get their
    // parameters. The session becomes current(). Pending changes the rules
    // refuse (the write rule, or an area's own lock: any core::KovraError as
    // they are written) are dropped; the reasons come back, once each, for
    // the operator. A database failure is thrown, the changes still pending.
    [[nodiscard]] QStringList reopenDatasets(const Session& session);
    // The activation steps, with the session reopenDatasets made current.
    void runActivationSteps(bool reload);

    const Session& current() const { return m_current; }
    // The program switched between the live server and its backup copy:
    // every write checked against the current session follows at once.
    void setLiveServer(bool live) { m_current.liveServer = live; }

private:
    struct Follower {
        QPointer<Query> query;
        Binder bind;
    };
    struct Subscriber {
        QPointer<const QObject> context;
        bool hasContext = false;
        Step step;
    };
    std::vector<Follower> m_datasets;
    std::vector<Subscriber> m_steps;
    Session m_current;
};

} // namespace kovra::data
