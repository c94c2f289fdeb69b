-- The demo table set: goods-like rows with attached files, checked out as GET_DEMO / PUT_DEMO and edited
-- row by row as UPDATE_DEMO.
CREATE TABLE demo (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    price REAL,
    made TEXT,
    note TEXT,
    pos INTEGER
);

CREATE TABLE files_demo (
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

INSERT INTO table_sets (name, pos, server_table, local_table, select_sql, files) VALUES
    ('GET_DEMO', 1, 'demo', 'DEMO', NULL, 0),
    ('GET_DEMO', 2, 'files_demo', 'FILES_DEMO', 'SELECT files_demo.*, files_demo.id AS base_id FROM files_demo', 1),
    ('PUT_DEMO', 1, 'demo', 'DEMO', NULL, 0),
    ('PUT_DEMO', 2, 'files_demo', 'FILES_DEMO', NULL, 0),
    ('UPDATE_DEMO', 1, 'demo', 'DEMO_WORK', NULL, 0);

INSERT INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('demo', 'files_demo', 'elem_id');
