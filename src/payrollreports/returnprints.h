#pragma once
// Prints of the service contracts and of the return for other recipients,
// through the ledger's report window f_reps (the period or the month in
// Mtemp.opis1):
//   frxQdog_delo4   the month's contract payments by code, type, payee
//   frxRMdog_delo   the month's contract payments per employee
//   frxRQpddz_gi2   certificates per recipient (other recipients)
//   frxRQpddz_gi3   the overview by code (other recipients)
// And "образец": the tax office's page of a form, from a setting.

#include "report/report.h"

#include <QString>

#include <functional>

namespace kovra::payrollreports {

class Dm2Contracts;
class Dm2OtherIncome;

enum class ContractPrint { Listing, PerEmployee };
enum class OtherIncomePrint { Certificates, Overview };

QString layoutName(ContractPrint print);
QString layoutName(OtherIncomePrint print);

// The month's listing: `monthText` must be a month number (KovraError).
report::PreparedReport prepareContractPrint(ContractPrint print, Dm2Contracts& dm, const QString& monthText);
void showContractPrint(ContractPrint print, Dm2Contracts& dm, const QString& monthText);

// Certificates of every recipient, or of `embg` alone when it is not empty.
report::PreparedReport prepareOtherIncomePrint(OtherIncomePrint print, Dm2OtherIncome& dm, const QString& embg);
void showOtherIncomePrint(OtherIncomePrint print, Dm2OtherIncome& dm, const QString& embg);

// Opens the page of setting `key` through the desktop; without one
// `status` tells where it is set.
void openFormPage(const QString& key, const std::function<void(const QString&)>& status);

} // namespace kovra::payrollreports
