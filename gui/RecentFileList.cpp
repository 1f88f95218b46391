// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/RecentFileList.h"

#include <QSettings>

namespace {
// Holds a list of distinct paths in memory and mirrors it to QSettings as File1, File2 and so on
// under this section. Each change rewrites the stored list from memory, so ReadList has to run
// before the first Add, or the entries of earlier runs are overwritten.
const char* const kSection = "Recent File List";
}

void CRecentFileList::ReadList() {
    QSettings settings;
    m_files.clear();
    for (int i = 1; i <= kSize; ++i) {
        const QString file =
            settings.value(QStringLiteral("%1/File%2").arg(kSection).arg(i)).toString();
        if (!file.isEmpty() && !m_files.contains(file))
            m_files.append(file);
    }
}

void CRecentFileList::Add(const QString& path) {
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > kSize)
        m_files.removeLast();
    WriteList();
}

void CRecentFileList::Remove(const QString& path) {
    if (m_files.removeAll(path) > 0)
        WriteList();
}

void CRecentFileList::WriteList() const {
    QSettings settings;
    // Clears the section first: after a list of four shrinks to three, the old File4 would
    // otherwise stay and be read back.
    settings.remove(kSection);
    for (int i = 0; i < m_files.size(); ++i)
        settings.setValue(QStringLiteral("%1/File%2").arg(kSection).arg(i + 1), m_files[i]);
}
