-- Removed goods and store comments. remove_store keeps the goods removed from the catalogue, each with its
-- whole row as it was (row_json), so that RESTORE_REMOVE_STORE (sc_remove_store.php) can put it back into a
-- topic; DELETE_REMOVE_STORE drops it for good. store_comment holds the visitors' reviews of goods; the
-- review window chooses them with PREPARE_EXTEND_STORE_COMMENT (the choice kept per user in
-- comment_prepared), fetches them as GET_STORE_COMMENT and sends its edits and deletions row by row as
-- UPDATE_STORE_COMMENT (sc_table.php).
CREATE TABLE remove_store (
    id INTEGER PRIMARY KEY,
    code_shop TEXT,
    code_prov TEXT,
    code_made TEXT,
    name TEXT,
    row_json TEXT NOT NULL DEFAULT '{}',
    remove_time TEXT
);

CREATE TABLE store_comment (
    id INTEGER PRIMARY KEY,
    store_id INTEGER,
    user_name TEXT,
    user_email TEXT,
    user_ip TEXT,
    params TEXT,
    award INTEGER,
    positive TEXT,
    negative TEXT,
    summary TEXT,
    pro_cnt INTEGER,
    contra_cnt INTEGER,
    create_time TEXT
);
CREATE INDEX store_comment_store ON store_comment (store_id);

CREATE TABLE comment_prepared (
    user_id INTEGER NOT NULL,
    comment_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, comment_id)
);

INSERT INTO private_tables (name) VALUES ('comment_prepared');
