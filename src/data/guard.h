#pragma once
// The one rights check every data-module guard and service makes before a
// write: the live server (a backup server's copy is never written), a session
// that is not view-only, for work of the business year a year that is not
// locked, and the operator's change right the rule names (a view-only r
// right never writes). The session carries all of it, so a service that
// only gets a Session can check.
//
//     data::requireWrite(session, u"f01");             // throws data::Refused
//     if (!data::mayWrite(session)) ds.abortSilently();  // a silent guard

#include "core/errors.h"
#include "data/session.h"

#include <QStringView>
#include <optional>

namespace kovra::data {

enum class Refusal {
    BackupServer,   // the session works on a backup server's copy
    ViewOnly,       // a view-only session
    YearLocked,     // the client's business year is locked
    NoRight,        // the operator lacks the change right the rule names
};

// Whether the write belongs to the session's business year (documents,
// postings) or to data that outlives years (partners, clients).
enum class WriteScope { Any, Year };

// A write refused by the check; nothing was written. The message is the
// operator text the rules use for the reason, empty when the rule refuses
// without a word (the backup server).
class Refused : public core::KovraError {
public:
    explicit Refused(Refusal reason);
    Refusal reason() const { return m_reason; }
    bool silent() const { return text().isEmpty(); }
    static QString messageFor(Refusal reason);

private:
    Refusal m_reason;
};

// Why the session may not make this write; none when it may.
std::optional<Refusal> writeRefusal(const Session& s, QStringView right = {}, WriteScope scope = WriteScope::Any);
inline bool mayWrite(const Session& s, QStringView right = {}, WriteScope scope = WriteScope::Any)
{
    return !writeRefusal(s, right, scope);
}
// The same, throwing Refused.
void requireWrite(const Session& s, QStringView right = {}, WriteScope scope = WriteScope::Any);

} // namespace kovra::data
