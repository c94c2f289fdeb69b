-- Table sets, rights, locks and generators of sc_table.php.

-- A table set is data: the rows under one operation name ("GET_DEMO", "PUT_DEMO", or a row-upload
-- operation such as "UPDATE_DEMO") name its server tables in answer order and the client's local table
-- each one lands in (GET_) or comes from (PUT_). SELECT_SQL, when given, is the query whose rows a
-- download sends (for example to add base_id to a files table); FILES marks a files table whose files the
-- client checks after the download.
CREATE TABLE table_sets (
    name TEXT NOT NULL,
    pos INTEGER NOT NULL,
    server_table TEXT NOT NULL,
    local_table TEXT NOT NULL,
    select_sql TEXT,
    files INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (name, pos)
);

-- What "ClearDependent" of a table removes: rows of another table whose column points at a row that is
-- no longer there.
CREATE TABLE table_dependents (
    server_table TEXT NOT NULL,
    dependent_table TEXT NOT NULL,
    dependent_column TEXT NOT NULL,
    PRIMARY KEY (server_table, dependent_table, dependent_column)
);

-- Rights by operation name ("*" for every operation): CAN_WRITE 1 edits, 0 only reads. A user without a
-- row for an operation is refused it.
CREATE TABLE user_rights (
    user_id INTEGER NOT NULL,
    operation TEXT NOT NULL,
    can_write INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, operation)
);

-- One lock per operation name ("PUT_DEMO", "IMPORT_GOODS"): who holds it and since when (Unix time). A
-- lock older than the server setting lock_lifetime_minutes counts as gone.
CREATE TABLE table_locks (
    name TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL,
    locked_at INTEGER NOT NULL
);

-- The last id handed out per server table; never below the table's largest id.
CREATE TABLE generators (
    table_name TEXT PRIMARY KEY,
    value INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE server_settings (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
INSERT INTO server_settings (name, value) VALUES ('lock_lifetime_minutes', '1440');
