-- The shop's reference lists as their windows check them out: the currencies (GET_CURRENCY /
-- PUT_CURRENCY), the providers (GET_PROVIDER / PUT_PROVIDER, over the table of the goods import), and the key
-- sets with their keys and the keys' files, the user keys with their values and rights and the stored server
-- queries (GET_KEY_VALUE / PUT_KEY_VALUE). Another area may have made any of these tables already; the seed
-- adds the columns such a table lacks.

-- A sum in a currency is worth sum * multiplex in the base currency when division is 0, sum / multiplex
-- when it is 1.
CREATE TABLE IF NOT EXISTS currency (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    multiplex REAL,
    division INTEGER,
    pos INTEGER DEFAULT 0
);

-- The files of the keys (elem_id is the key's id): mask pictures, style sheets.
CREATE TABLE IF NOT EXISTS files_key_value (
    id INTEGER PRIMARY KEY,
    elem_id INTEGER,
    kind_key TEXT,
    file_name TEXT,
    file_size INTEGER,
    upload_time TEXT,
    real_name TEXT,
    parent_id INTEGER,
    format_xml TEXT,
    pos INTEGER
);
CREATE INDEX IF NOT EXISTS files_key_value_elem ON files_key_value (elem_id);

-- Queries for the shop's database that the search dialogs offer: place 0 the goods windows, 1 the orders,
-- 2 the clients.
CREATE TABLE IF NOT EXISTS smart_filter (
    id INTEGER PRIMARY KEY,
    place INTEGER DEFAULT 0,
    name TEXT,
    sql_txt TEXT,
    pos INTEGER DEFAULT 0
);

-- A set sent back: the files of removed keys and the values of removed user keys go. The rights of a
-- removed user key stay: rows of key 0 (access to every key) name no user key.
INSERT OR IGNORE INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('key_value', 'files_key_value', 'elem_id'),
    ('user_key', 'user_key_value', 'user_key_id');
