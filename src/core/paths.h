#pragma once
#include <QString>

// Folders the program works in. Each is created on first use.
namespace kovra::core::paths {

// Working folder for files the operator produces and reads: $KOVRA_WORKDIR,
// else ~/Kovra, unless setWorkDir chose another.
QString workDir();
void setWorkDir(const QString& path);

// The folder the setting `key` names, else `defaultName` under workDir().
// Not created here: the writer creates what it writes into.
QString settingFolder(const QString& key, const QString& defaultName);
// Where the files to import are put: the setting folders.import, else
// "import" under workDir().
QString importDir();

// Private scratch folder: $KOVRA_TEMPDIR, else <system temp>/kovra-<user>.
// Created with mode 0700; an existing one that is not a real directory owned
// by this user, or that group or others may use, throws FileError.
QString tempDir();

// Program data (local database files and the like): $KOVRA_DATADIR, else
// ~/.local/share/kovra.
QString dataDir();

// tempDir() + "/" + name, for a plain file name. A name that is empty, ".",
// "..", or holds a path separator or NUL throws FileError.
QString tempFile(const QString& name);

} // namespace kovra::core::paths
