#pragma once
// Server channels: six rows, each with a live and a backup endpoint. The
// vendor's addresses, host names and switch-over dates are installation
// settings (core::Settings), never constants of the program:
//   channel.vendorName             label prefix of rows 0..3 and 5
//   channel.vendor.prefix          network prefix of the five vendor addresses
//   channel.vendor.firstHost       host number of the first of them (1..5 follow)
//   channel.N.host, channel.N.dns  old main server of rows 1..3
//   channel.N.since                date (dd-MM-yyyy) from which row N uses
//                                  the chosen vendor address and the new port

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace kovra::shell {

struct ChannelRow {
    int server = 0;
    QString imeserver;
    QString ip;
    QString dns;
    int port = 0;
    QString bip;
    int bport = 0;
};

// The vendor address the chooser label names: label 1..5 the k-th address,
// label 0 a random one of the five (`random15` gives 1..5), anything not a
// number counts as 1. Empty when the installation configures no addresses.
QString chosenVendorAddress(const QString& chooserLabel, const std::function<int()>& random15 = {});

// The six rows for today's date and the chosen vendor address.
QList<ChannelRow> channelRows(const QString& chosen, const QDate& today);

} // namespace kovra::shell
