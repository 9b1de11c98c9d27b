/*
 * Implements registry keys on an SQL store, with a keys table (parent, name, fold) and a vals
 * table (key, name, fold, type, data). Each operation runs its statements in one
 * RunRegistryTransaction with a hive access mode. Names are matched by their FoldRegistryName
 * form, and the stored name keeps the spelling it was created with. A RegistryKey holds only its
 * hive, row id and path, so each operation finds its rows again, and one that finds nothing
 * reports ERROR_KEY_DELETED when the key's row has gone.
 */
#include "platform/Registry.h"

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/RegistryNames.h"
#include "platform/RegistryStore.h"

namespace zavro::platform {

namespace {

// Walks a path from the hive's root, creating missing keys when asked. Gives the key's row and
// its path as stored; ERROR_FILE_NOT_FOUND at the first missing key when not creating.
uint32_t ResolvePath(RegistryTransaction& tx, const std::vector<std::string>& segments, bool create,
                     int64_t& id, std::string& storedPath) {
    // With no segments the result is the root row and an empty path.
    id = kRegistryRootKeyId;
    storedPath.clear();
    for (const std::string& segment : segments) {
        const std::string fold = FoldRegistryName(segment);
        std::string name = segment;
        RegistryStatement find(tx, "SELECT id, name FROM keys WHERE parent = ? AND fold = ?");
        find.Bind(1, id).Bind(2, fold);
        // An existing key gives its stored name, so "software\foo" against stored keys
        // "Software\Foo" yields "Software\Foo".
        if (find.Next()) {
            id = find.Int(0);
            name = find.Text(1);
        } else if (tx.Failed()) {
            return ERROR_SUCCESS;  // the recorded failure is what gets reported
        } else if (!create) {
            return ERROR_FILE_NOT_FOUND;
        } else {
            RegistryStatement insert(tx, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
            // A new key stores the segment as the caller spelled it.
            if (!insert.Bind(1, id).Bind(2, segment).Bind(3, fold).Run()) return ERROR_SUCCESS;
            id = tx.LastInsertId();
        }
        if (!storedPath.empty()) storedPath += '\\';
        storedPath += name;
    }
    return ERROR_SUCCESS;
}

bool KeyExists(RegistryTransaction& tx, int64_t id) {
    RegistryStatement find(tx, "SELECT 1 FROM keys WHERE id = ?");
    find.Bind(1, id);
    return find.Next();
}

// What an operation on a key reports when it found nothing: the key itself may be gone.
uint32_t NothingFound(RegistryTransaction& tx, int64_t id, uint32_t code) {
    // A value lookup that found nothing on a key deleted in the meantime gives ERROR_KEY_DELETED;
    // after a failed statement the code stays, and the recorded failure decides.
    return KeyExists(tx, id) || tx.Failed() ? code : ERROR_KEY_DELETED;
}

// The number of UTF-16 units a string value needs in a caller's buffer, terminator included.
size_t StringUnits(const RegistryValue& value) {
    // Bytes pair into UTF-16 units, with an odd count rounded up. Six bytes ending in two zero
    // bytes need 3 units; four bytes without a terminator need 2 + 1 = 3.
    const size_t units = (value.data.size() + 1) / 2;
    const size_t n = value.data.size();
    const bool terminated = n >= 2 && n % 2 == 0 && value.data[n - 1] == 0 && value.data[n - 2] == 0;
    return terminated ? units : units + 1;
}

}  // namespace

std::string RegistryErrorText(uint32_t code) {
    if (code == ERROR_ACCESS_DENIED) {
        // For access denied, the store's own refusal text comes before the system message.
        if (std::string refusal = RegistryRefusal(); !refusal.empty()) return refusal;
    }
    std::string text = FormatSystemMessage(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Trailing line breaks are removed, and an empty message becomes, for example, "error 5".
    return text.empty() ? "error " + std::to_string(code) : text;
}

uint32_t RegistryKey::Open(RegistryHive hive, std::string_view path, RegistryKey& key) {
    // Reset first, so a failed open leaves a closed key.
    key = RegistryKey();
    const std::vector<std::string> segments = SplitRegistryPath(path);
    int64_t id = kRegistryRootKeyId;
    std::string storedPath;
    // An empty path opens the hive's root without reading the store.
    if (!segments.empty()) {
        const uint32_t rc = RunRegistryTransaction(
            hive, HiveAccess::Read, ERROR_FILE_NOT_FOUND,
            [&](RegistryTransaction& tx) { return ResolvePath(tx, segments, false, id, storedPath); });
        if (rc != ERROR_SUCCESS) return rc;
    }
    key.m_open = true;
    key.m_hive = hive;
    key.m_id = id;
    key.m_path = std::move(storedPath);
    return ERROR_SUCCESS;
}

uint32_t RegistryKey::Create(RegistryHive hive, std::string_view path, RegistryKey& key) {
    key = RegistryKey();
    const std::vector<std::string> segments = SplitRegistryPath(path);
    int64_t id = kRegistryRootKeyId;
    std::string storedPath;
    // Unlike Open, an empty path still runs a write transaction.
    const uint32_t rc = RunRegistryTransaction(
        hive, HiveAccess::Write, ERROR_FILE_NOT_FOUND,
        [&](RegistryTransaction& tx) { return ResolvePath(tx, segments, true, id, storedPath); });
    if (rc != ERROR_SUCCESS) return rc;
    key.m_open = true;
    key.m_hive = hive;
    key.m_id = id;
    key.m_path = std::move(storedPath);
    return ERROR_SUCCESS;
}

uint32_t RegistryKey::DeleteTree(RegistryHive hive, std::string_view path) {
    const std::vector<std::string> segments = SplitRegistryPath(path);
    return RunRegistryTransaction(hive, HiveAccess::WriteExisting, ERROR_FILE_NOT_FOUND,
                                  [&](RegistryTransaction& tx) {
                                      int64_t id = kRegistryRootKeyId;
                                      std::string storedPath;
                                      const uint32_t rc = ResolvePath(tx, segments, false, id, storedPath);
                                      if (rc != ERROR_SUCCESS || tx.Failed()) return rc;
                                      // At the root only its direct subkeys and values are
                                      // deleted; deeper rows go through the cascade.
                                      if (id == kRegistryRootKeyId) {
                                          // The hive's root stays; everything in it goes.
                                          RegistryStatement keys(tx, "DELETE FROM keys WHERE parent = ?");
                                          keys.Bind(1, id).Run();
                                          RegistryStatement values(tx, "DELETE FROM vals WHERE key = ?");
                                          values.Bind(1, id).Run();
                                      } else {
                                          // Subkeys and values follow through the cascading foreign keys.
                                          RegistryStatement key(tx, "DELETE FROM keys WHERE id = ?");
                                          key.Bind(1, id).Run();
                                      }
                                      return ERROR_SUCCESS;
                                  });
}

uint32_t RegistryKey::QueryValue(std::string_view name, RegistryValue& value) const {
    if (!m_open) return ERROR_INVALID_HANDLE;
    const std::string fold = FoldRegistryName(name);
    return RunRegistryTransaction(
        m_hive, HiveAccess::Read, ERROR_FILE_NOT_FOUND, [&](RegistryTransaction& tx) {
            RegistryStatement find(tx, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
            find.Bind(1, m_id).Bind(2, fold);
            if (!find.Next()) return NothingFound(tx, m_id, ERROR_FILE_NOT_FOUND);
            value.type = static_cast<uint32_t>(find.Int(0));
            value.data = find.Blob(1);
            return ERROR_SUCCESS;
        });
}

uint32_t RegistryKey::QueryString(std::string_view name, std::string& out, size_t bufferChars) const {
    RegistryValue value;
    const uint32_t rc = QueryValue(name, value);
    if (rc != ERROR_SUCCESS) return rc;
    // Only REG_SZ and REG_EXPAND_SZ are accepted, and bufferChars counts UTF-16 units, terminator
    // included; "abc" with terminator needs 4, so 3 gives ERROR_MORE_DATA.
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return ERROR_UNSUPPORTED_TYPE;
    if (StringUnits(value) > bufferChars) return ERROR_MORE_DATA;
    out = value.AsString();
    return ERROR_SUCCESS;
}

uint32_t RegistryKey::QueryNumber(std::string_view name, uint32_t type, size_t size,
                                  RegistryValue& value) const {
    const uint32_t rc = QueryValue(name, value);
    if (rc != ERROR_SUCCESS) return rc;
    if (value.type != type) return ERROR_UNSUPPORTED_TYPE;
    // The type matches but the length does not, as a REG_DWORD of 8 bytes would.
    return value.data.size() == size ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

uint32_t RegistryKey::QueryDWord(std::string_view name, uint32_t& out) const {
    RegistryValue value;
    const uint32_t rc = QueryNumber(name, REG_DWORD, sizeof(uint32_t), value);
    if (rc == ERROR_SUCCESS) out = value.AsDWord();
    return rc;
}

uint32_t RegistryKey::QueryQWord(std::string_view name, uint64_t& out) const {
    RegistryValue value;
    const uint32_t rc = QueryNumber(name, REG_QWORD, sizeof(uint64_t), value);
    if (rc == ERROR_SUCCESS) out = value.AsQWord();
    return rc;
}

uint32_t RegistryKey::SetValue(std::string_view name, const RegistryValue& value) {
    if (!m_open) return ERROR_INVALID_HANDLE;
    // The stored name is cleaned, while the fold comes from the name as given.
    const std::string storedName = CleanRegistryName(name);
    const std::string fold = FoldRegistryName(name);
    return RunRegistryTransaction(
        m_hive, HiveAccess::Write, ERROR_FILE_NOT_FOUND, [&](RegistryTransaction& tx) {
            // Checked first, so a handle to a key deleted elsewhere gives ERROR_KEY_DELETED.
            if (!KeyExists(tx, m_id)) return tx.Failed() ? ERROR_SUCCESS : ERROR_KEY_DELETED;
            // Overwriting keeps the name's case from its creation.
            RegistryStatement upsert(
                tx,
                "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?) "
                "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
            upsert.Bind(1, m_id).Bind(2, storedName).Bind(3, fold).Bind(4, static_cast<int64_t>(value.type));
            upsert.Bind(5, value.data).Run();
            return ERROR_SUCCESS;
        });
}

uint32_t RegistryKey::SetString(std::string_view name, std::string_view text, uint32_t type) {
    return SetValue(name, RegistryValue::String(text, type));
}

uint32_t RegistryKey::SetDWord(std::string_view name, uint32_t value) {
    return SetValue(name, RegistryValue::DWord(value));
}

uint32_t RegistryKey::SetQWord(std::string_view name, uint64_t value) {
    return SetValue(name, RegistryValue::QWord(value));
}

uint32_t RegistryKey::DeleteValue(std::string_view name) {
    if (!m_open) return ERROR_INVALID_HANDLE;
    const std::string fold = FoldRegistryName(name);
    return RunRegistryTransaction(
        m_hive, HiveAccess::WriteExisting, ERROR_FILE_NOT_FOUND, [&](RegistryTransaction& tx) {
            RegistryStatement remove(tx, "DELETE FROM vals WHERE key = ? AND fold = ?");
            if (!remove.Bind(1, m_id).Bind(2, fold).Run()) return ERROR_SUCCESS;
            // sqlite3_changes counts the rows the delete removed; none means either the value or
            // the whole key is missing.
            if (sqlite3_changes(tx.db()) == 0) return NothingFound(tx, m_id, ERROR_FILE_NOT_FOUND);
            return ERROR_SUCCESS;
        });
}

uint32_t RegistryKey::EnumValue(uint32_t index, std::string& name, RegistryValue& value) const {
    if (!m_open) return ERROR_INVALID_HANDLE;
    return RunRegistryTransaction(
        m_hive, HiveAccess::Read, ERROR_NO_MORE_ITEMS, [&](RegistryTransaction& tx) {
            // Values come in fold order, and each call is its own transaction, so values added or
            // removed between calls shift the indexes; with 3 values, index 3 gives
            // ERROR_NO_MORE_ITEMS.
            RegistryStatement nth(
                tx, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY fold LIMIT 1 OFFSET ?");
            nth.Bind(1, m_id).Bind(2, static_cast<int64_t>(index));
            if (!nth.Next()) return NothingFound(tx, m_id, ERROR_NO_MORE_ITEMS);
            name = nth.Text(0);
            value.type = static_cast<uint32_t>(nth.Int(1));
            value.data = nth.Blob(2);
            return ERROR_SUCCESS;
        });
}

uint32_t RegistryKey::EnumSubKey(uint32_t index, std::string& name) const {
    if (!m_open) return ERROR_INVALID_HANDLE;
    return RunRegistryTransaction(
        m_hive, HiveAccess::Read, ERROR_NO_MORE_ITEMS, [&](RegistryTransaction& tx) {
            // Subkeys are listed like values: by fold, one per index, each call read on its own.
            RegistryStatement nth(tx,
                                  "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
            nth.Bind(1, m_id).Bind(2, static_cast<int64_t>(index));
            if (!nth.Next()) return NothingFound(tx, m_id, ERROR_NO_MORE_ITEMS);
            name = nth.Text(0);
            return ERROR_SUCCESS;
        });
}

}  // namespace zavro::platform
