#pragma once
#include "report/prepared.h"

#include <QString>

namespace kovra::report {
class PreviewWindow;
}

namespace kovra::shell {

// Shows prepared pages in a preview window that deletes itself when closed,
// saving and reporting failures through the form kit's dialogs. A name sets
// the object name ("Preview_<name>") and, for a report without a heading of
// its own (PreparedReport::title), the window's title.
report::PreviewWindow* openPreview(report::PreparedReport pages, const QString& name = {});

} // namespace kovra::shell
