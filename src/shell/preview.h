#pragma once
#include "report/prepared.h"

#include <QString>

namespace kovra::report {
class PreviewWindow;
}

namespace kovra::shell {

// Shows prepared pages in a preview window that deletes itself when closed,
// saving and reporting failures through the form kit's dialogs. A name sets
// the window's title and object name ("Preview_<name>").
report::PreviewWindow* openPreview(report::PreparedReport pages, const QString& name = {});

} // namespace kovra::shell
