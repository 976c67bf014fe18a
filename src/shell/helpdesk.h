#pragma once
// Help-desk tickets on the vendor's help-desk server: the workstation's
// tickets by phase, their chat with the vendor's agent, and the screenshot
// taken when a ticket was opened. The server is reached on its own
// connection (settings helpdesk.*), never the tenant's.

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::shell {

// Where the help desk is: helpdesk.host, helpdesk.port (3336),
// helpdesk.socket, helpdesk.name (kovra), helpdesk.user, helpdesk.password,
// helpdesk.tls, helpdesk.tls_ca. Nothing of it is built in.
data::ConnectionParams helpDeskParams();
// A host (or socket) and a user are set: without them nothing is tried.
bool helpDeskConfigured(const data::ConnectionParams& p);
// Creates the help desk's database when missing and applies its own schema
// files (schema/helpdesk): what `kovra-admin helpdesk` does.
QStringList applyHelpDeskSchema(const data::ConnectionParams& admin, const QString& database);

// Who raises tickets here: the session's tenant, client, year, operator
// and workstation key, with the names the ticket carries.
struct HelpDeskPlace {
    int knig = 0;
    int client = 0;
    int godina = 0;
    QString userId;
    QString compId;
    QString tenantName;
    QString operatorName;
    QString clientName;
};

struct HelpTicket {
    int id = 0;
    int godina = 0;
    int tiket = 0;
    int odknig = 0;
    int zaclient = 0;
    int zagodina = 0;
    QString userId;
    QString compId;
    QDateTime datavreme;
    QString opisknig;
    QString opisuser;
    QString opisklient;
    QString mobilen;
    QString anydesk;
    int itnost = 0;
    QString vrateno;
    QString vidproblem;
    QString problem;
    int faza = 0;
    QString screenfile;
    int nep1 = 0;
    int nep2 = 0;
    QString targetoper;
    QString agentName;   // name of targetoper
};

struct HelpPost {
    int id = 0;
    QDateTime datavreme;
    QString konverz;
    QString userId;      // the requester's; empty for an agent's post
    QString operator1;
    int procitano = 0;
    bool fromRequester() const { return !userId.isEmpty(); }
};

struct HelpAgent {
    QString oper;
    QString name;
    int aktiven = 0;
};

struct HelpPhaseCount {
    int faza = 0;
    int kolku = 0;
};

// Posts and starred posts of one side of a chat.
struct HelpStars {
    int posts = 0;
    int starred = 0;
};

// The screenshot of a submitted ticket, for the document store.
struct HelpPicture {
    int knig = 0;
    int client = 0;
    int zagodina = 0;
    int godina = 0;
    int tiket = 0;
    QString userId;
    QString compId;
    QDateTime datavreme;
    QByteArray bytes;
};
using HelpPictureStore = std::function<void(const HelpPicture&)>;

// Help-desk notices among the internal messages: the subject starts with
// "HELPDESK", character 10 is the phase and characters 12 to 21 the ticket.
struct HelpNotice {
    int faza = 0;
    int tiket = 0;
};
std::optional<HelpNotice> parseHelpNotice(const QString& subject);
// The oldest help-desk notice of the session's operator; the notices of
// that ticket are deleted, those of other tickets stay for later.
std::optional<HelpNotice> takeHelpNotice(data::Connection& conn, const data::Session& session);

class HelpDesk {
public:
    // Tickets of the last this many days are listed.
    static constexpr int kDays = 90;

    HelpDesk(data::Connection& conn, HelpDeskPlace place, data::Session session);

    static QString phaseName(int faza);
    static QString agentState(int aktiven);
    static QString urgencyName(int itnost);

    static QString notDraftText() { return QStringLiteral("Само барања во драфт верзија се активираат"); }
    static QString noUrgencyText() { return QStringLiteral("Означете Итност"); }
    static QString noNameText() { return QStringLiteral("Внесете го вашето име кај Барател"); }
    static QString noMobileText() { return QStringLiteral("Внесете го бројот на телефонот за контакт"); }

    // A new draft of the year of `serverNow` with the next number of that
    // year, the place of the problem and the screenshot path, and the
    // contact data of this workstation's newest submitted ticket. Returns
    // the row id.
    int newTicket(const QDateTime& serverNow, const QString& place, const QString& screenfile);

    std::optional<HelpTicket> ticket(int id);
    std::vector<HelpPhaseCount> phaseCounts(const QDate& today);
    std::vector<HelpTicket> tickets(int faza, const QDate& today);
    std::vector<HelpAgent> agents();
    std::vector<HelpPost> chat(int godina, int tiket);
    HelpStars stars(int godina, int tiket, bool requester);

    // The fields the requester fills (urgency, name, contact, place and
    // descriptions). A closed ticket is not changed: false.
    bool save(const HelpTicket& t);
    // Submits a draft: its checks' message in order, or empty when the
    // ticket went to phase 1. The screenshot, when its file exists, goes to
    // `store`; without the file the ticket goes without a picture.
    QString submit(int id, const HelpPictureStore& store);
    // Phases 1 and 2 to 3; false for any other phase.
    bool close(int id);
    // Phase 3 back to 2.
    bool reactivate(int id);
    // Phases 0 and 1: the chat and the ticket are deleted.
    bool cancel(int id);
    // A draft with no urgency and neither description is deleted.
    bool discardIfEmpty(int id);
    // A non-blank post of the requester; the ticket's nep1 + 1 and nep2 0.
    // Nothing on a closed ticket: false.
    bool post(int id, const QString& text, const QDateTime& now);
    // The requester's last post is deleted.
    bool removeLastOwnPost(int id);
    // The star of a post flips; not on a closed ticket.
    bool toggleStar(int ticketId, int postId);
    // The agent's posts count as seen (nep2 0).
    void markSeen(int id);

private:
    data::WriteRule rule() const;
    std::vector<HelpTicket> readTickets(const data::Sql& sql);
    data::Connection& m_conn;
    HelpDeskPlace m_place;
    data::Session m_session;
};

} // namespace kovra::shell
