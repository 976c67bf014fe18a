#pragma once
// The help desk's screenshots in the document store: one picture per
// ticket, on the store's own connection.

#include "data/connection.h"
#include "data/session.h"
#include "shell/helpdesk.h"

namespace kovra::books {

// Stores the ticket's picture unless the store holds one for that ticket
// already; true when it was stored now. The link is opened for this write
// alone and closed again.
bool storeHelpPicture(const data::ConnectionParams& store, const shell::HelpPicture& picture,
                      const data::Session& session);

} // namespace kovra::books
