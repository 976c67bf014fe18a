#pragma once
// Internal messages between the operators of one tenant: one row of
// `notification` per message and recipient.

#include "data/query.h"
#include "shell/session_view.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace kovra::data { class Connection; }

namespace kovra::shell {

struct NoteMessage {
    qint64 id = 0;
    QString odkoj;        // sender's code
    QString pratenoOd;    // sender's name (preteno_od)
    QDateTime vreme;
    QString subjekt;
    QString poraka;
    int procitana = 0;
};

struct NoteOperator {
    QString userId;
    QString userIme;
    QString grm2;
    int r10 = 0;
};

class Notifications {
public:
    Notifications(data::Connection& conn, SessionSource session, Clock clock = systemClock());

    // The session operator's received messages, newest first, with the
    // sender's name (preteno_od); edits touch only these rows.
    data::Query Qnotes;
    data::DataSource DQnotes;
    // The tenant's operators by name (no password column), read only.
    data::Query Qnote_users;
    data::DataSource DQnote_users;
    data::Query Qnote_prati;   // always empty: new messages are appended here
    data::Query Qnote_ima;     // number of unread messages

    // Reopens Qnotes and Qnote_users for the session's tenant and operator.
    void openLists();

    // prati_poraka: one unread message from the session's operator to `nakoj`.
    void prati_poraka(const QString& nakoj, const QString& subject, const QString& sodrzina);

    // The send button: one message per recipient, in the order given. Returns
    // the number sent; an empty subject or text sends nothing and returns -1.
    int send(const QStringList& recipients, const QString& subject, const QString& text);

    // Qnote_ima: unread messages of the session's operator.
    int unreadCount();
    // Qnotes: the session operator's received messages, newest first.
    QList<NoteMessage> received();
    // Qnote_users: the tenant's operators by name.
    QList<NoteOperator> operators();

    // Only the session operator's own messages are touched. toggleRead
    // flips the current row of Qnotes (1 becomes 0, anything else 1).
    void toggleRead(qint64 id);
    void toggleCurrent();
    int markAllRead();
    int deleteRead();

    static QString incompleteText() { return QStringLiteral("Непотполни податоци !"); }
    static QString sentText(int count);
    static QString unreadStatusText() { return QStringLiteral("Имате интерна порака"); }

private:
    SessionSource m_session;
    Clock m_clock;
};

// proveri_noti and the 100-second poll (Timer4). Windows that carry the
// message icon register an indicator; each check tells them the count.
class NotePoller : public QObject {
    Q_OBJECT
public:
    explicit NotePoller(Notifications& notes, QObject* parent = nullptr);

    using Indicator = std::function<void(int unread)>;
    void addIndicator(Indicator indicator);

    // Reads the unread count and tells every indicator; returns the count.
    int proveri_noti();
    void start();   // at login
    void stop();
    QTimer& Timer4() { return m_timer; }

private:
    Notifications& m_notes;
    QTimer m_timer;
    std::vector<Indicator> m_indicators;
};

} // namespace kovra::shell
