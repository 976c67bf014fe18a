#pragma once
// A new installation's first data: tenant 1 with its settings file and first
// administrator, the first client active in the year, and the partners every
// partner group starts with. Each step adds only what is missing.

#include <QString>

namespace kovra::core { class Settings; }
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
    QString chartKey;         // the client's chart of accounts
    int accountsCopied = 0;   // from the predefined chart, into an empty chart
    int postingKindsCopied = 0;   // from the template tenant, when tenant 1 had none
    int archiveKindsCopied = 0;   // likewise
};

// A password for people and settings files: capitals and digits without
// look-alikes, from the system's secure source.
QString randomPassword(int length);

// The installation's database (`db.name`) and the program's account on it
// (`db.user` at localhost and 127.0.0.1), made by the server's administrator.
// The account may only read and write rows of that database. Without a
// password in the settings one is generated and saved there (the file is
// owner-only); the server's account is kept at the settings' password.
// True when a password was generated.
bool createInstallationDatabase(data::Connection& admin, core::Settings& settings);

// Tenant 1 "Kovra" (its Kovra.ini in `workDir`) and operator "admin" with a
// random password when the database has no tenant; then client 1 "Прв
// клиент" of tenant 1 active in `godina`, and its partners 0 and 1. A chart
// without accounts takes the predefined chart of its chart group, and a
// tenant without posting kinds or archive kinds takes the template tenant's,
// through the chart's and the schemes' own copies.
BootstrapResult bootstrapInstallation(data::Connection& conn, const QString& workDir, int godina);

} // namespace kovra::app
