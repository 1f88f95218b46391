// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recent-file list of the File menu: the last four documents opened or saved, newest
// first, kept in the application's settings between runs. User-interface thread only.

#include <QStringList>

class CRecentFileList {
public:
    static constexpr int kSize = 4;

    // Reads the list from the application's settings.
    void ReadList();
    // Puts path first (once), drops what falls off the end, and stores the list.
    void Add(const QString& path);
    void Remove(const QString& path);
    const QStringList& Files() const { return m_files; }

private:
    void WriteList() const;

    QStringList m_files;
};
