-- The user frame: each user's working copy of goods, kept between the openings of his window (the set
-- GET_USER_FRAME / PUT_USER_FRAME). Every table holds the rows of all users, keyed by user and the user's
-- own id; per_user_tables makes an upload write and replace only the sender's rows and number them per
-- user, per_user_sets keeps the set's lock per user. The shop's goods sets and goods files are here too.
CREATE TABLE IF NOT EXISTS per_user_tables (name TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS per_user_sets (name TEXT PRIMARY KEY);

CREATE TABLE u_store (
    id INTEGER NOT NULL, user_id INTEGER NOT NULL, base_id INTEGER, was_update INTEGER DEFAULT 0,
    was_edit INTEGER DEFAULT 0, brand_id INTEGER, provider_id INTEGER, code_shop TEXT, code_prov TEXT,
    code_made TEXT, meas TEXT, name TEXT, intro TEXT, descr TEXT, review TEXT, no_visible INTEGER,
    status_key TEXT, kind_key TEXT, state_key TEXT, clann INTEGER, relate_id INTEGER, price NUMERIC,
    price_curr_id INTEGER, seo_psu TEXT, seo_title TEXT, seo_descr TEXT, seo_keywords TEXT, seo_link TEXT,
    seo_alt TEXT, templ_key TEXT, create_time TEXT, update_time TEXT, edit_time TEXT, option_code TEXT,
    PRIMARY KEY (user_id, id)
);
CREATE TABLE u_topic_store (
    id INTEGER NOT NULL, user_id INTEGER NOT NULL, topic_id INTEGER, store_id INTEGER, pos INTEGER,
    PRIMARY KEY (user_id, id)
);
CREATE TABLE u_store_info (
    id INTEGER NOT NULL, user_id INTEGER NOT NULL, store_id INTEGER, info_id INTEGER, value_id INTEGER,
    value_dec REAL, PRIMARY KEY (user_id, id)
);
CREATE TABLE u_store_set (
    id INTEGER NOT NULL, user_id INTEGER NOT NULL, store_id INTEGER, kind_key TEXT, elem_id INTEGER,
    params TEXT, comment TEXT, pos INTEGER, PRIMARY KEY (user_id, id)
);
CREATE TABLE u_info_value (
    id INTEGER NOT NULL, base_id INTEGER, user_id INTEGER NOT NULL, info_id INTEGER, name TEXT, descr TEXT,
    kind_key TEXT, params TEXT, seo_code TEXT, pos INTEGER, PRIMARY KEY (user_id, id)
);
CREATE TABLE u_files_store (
    id INTEGER NOT NULL, base_id INTEGER, user_id INTEGER NOT NULL, elem_id INTEGER, kind_key TEXT,
    file_name TEXT, file_size INTEGER, upload_time TEXT, upload_ok INTEGER DEFAULT 0, real_name TEXT,
    parent_id INTEGER, format_xml TEXT, pos INTEGER, PRIMARY KEY (user_id, id)
);
CREATE TABLE u_files_info_value (
    id INTEGER NOT NULL, base_id INTEGER, user_id INTEGER NOT NULL, elem_id INTEGER, kind_key TEXT,
    file_name TEXT, file_size INTEGER, upload_time TEXT, upload_ok INTEGER DEFAULT 0, real_name TEXT,
    parent_id INTEGER, format_xml TEXT, pos INTEGER, PRIMARY KEY (user_id, id)
);
INSERT OR IGNORE INTO per_user_tables (name) VALUES ('u_store'), ('u_topic_store'), ('u_store_info'),
    ('u_store_set'), ('u_info_value'), ('u_files_store'), ('u_files_info_value');
INSERT OR IGNORE INTO per_user_sets (name) VALUES ('PUT_USER_FRAME');

-- The shop's goods sets (other goods tied to a goods) and its goods files.
CREATE TABLE IF NOT EXISTS store_set (
    id INTEGER PRIMARY KEY, store_id INTEGER, kind_key TEXT, elem_id INTEGER, params TEXT, comment TEXT,
    pos INTEGER
);
CREATE INDEX IF NOT EXISTS store_set_store ON store_set (store_id);
CREATE TABLE IF NOT EXISTS files_store (
    id INTEGER PRIMARY KEY, elem_id INTEGER, kind_key TEXT, file_name TEXT, file_size INTEGER,
    upload_time TEXT, upload_ok INTEGER DEFAULT 1, real_name TEXT, parent_id INTEGER, format_xml TEXT,
    pos INTEGER
);
CREATE INDEX IF NOT EXISTS files_store_elem ON files_store (elem_id);

-- The goods the user's last import prepare or compliance test chose (GET_IMPORT_GOODS serves them).
CREATE TABLE IF NOT EXISTS user_frame_import (
    user_id INTEGER NOT NULL,
    store_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, store_id)
);
