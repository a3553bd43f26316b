#pragma once

#include <QString>

// The new file a repair writes beside a cut-off recording: hidden and of no video kind
// (".<name>.repair"), so that neither the library nor a file name chosen meanwhile takes it
// for a capture. It replaces the recording only through replaceOriginal(); until then, and
// whenever that fails, the recording is untouched and the copy is removed with this object.
// Only a copy of our own of the same name (a regular file, left by a repair that was itself
// cut off) is ever replaced. Blocking file work; the repair's worker thread.
class RepairCopy {
public:
    explicit RepairCopy(const QString& original);
    ~RepairCopy();
    RepairCopy(const RepairCopy&) = delete;
    RepairCopy& operator=(const RepairCopy&) = delete;

    // Makes the empty copy (readable and writable by this user only until it is in place).
    // False with a reason when something else is in the way or the folder takes no file.
    bool create(QString* error);

    QString path() const { return m_copy; }

    // Gives the copy the original's permissions and modification time, makes its data
    // durable, and renames it over the original. False with a reason; the copy is then gone.
    bool replaceOriginal(QString* error);

private:
    QString m_original;
    QString m_copy;
    bool m_created = false;
};
