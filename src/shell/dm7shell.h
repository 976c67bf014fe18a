#pragma once
// The activity log. Every subsystem writes its irreversible steps through
// Log_insert: the shell's DM1 part holds one for the session record, DM7
// holds one, and a part that logs on its own connection builds its own.

#include "shell/session_view.h"

namespace kovra::data { class Connection; }

namespace kovra::shell {

class Dm7Shell {
public:
    Dm7Shell(data::Connection& conn, SessionSource session, Clock clock = systemClock());

    // One row of log_file: the workstation's date and time, the activity cut
    // to 45 characters, the description cut to 120, god2 the calendar year of
    // the workstation's date, and tenant, client, year, workstation and
    // operator as the session record stands. Database errors reach the caller.
    // The row is the session's own record: it needs no right and belongs to
    // no year, and passes data::guardWrite in its transaction (the caller's,
    // when one is open) with the session it is given; a view-only session
    // refuses it (data::Refused), the backup server keeps none.
    void Log_insert(const QString& aktivnost, const QString& opis);

private:
    data::Connection& m_conn;
    SessionSource m_session;
    Clock m_clock;
};

// The first n characters, never splitting a surrogate pair.
QString leftChars(const QString& text, int n);

} // namespace kovra::shell
