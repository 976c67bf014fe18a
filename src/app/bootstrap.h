#pragma once
// A new installation's first data: tenant 1 with its settings file and first
// administrator, the first client active in the year, and the partners every
// partner group starts with. Each step adds only what is missing.

#include <QString>

namespace kovra::data { class Connection; }

namespace kovra::app {

struct BootstrapResult {
    bool tenantCreated = false;
    QString adminUserId;      // set when the tenant was created
    QString adminName;
    QString adminPassword;    // shown once, never stored in clear
    int client = 0;
    QString clientName;
    int partnersAdded = 0;
};

// Tenant 1 "Kovra" (its Kovra.ini in `workDir`) and operator "admin" with a
// random password when the database has no tenant; then client 1 "Прв
// клиент" of tenant 1 active in `godina`, and its partners 0 and 1.
BootstrapResult bootstrapInstallation(data::Connection& conn, const QString& workDir, int godina);

} // namespace kovra::app
