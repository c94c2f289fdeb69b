-- The catalogue's info fields and the topic manager's tables. The info fields manager checks the fields (a tree
-- of fields and folders) with their values and the files of both out as GET_INFO_VALUE and sends them back as
-- PUT_INFO_VALUE; the topic manager checks the topic tree (the goods import's table, with its further columns
-- added by the seed), its alternative trees, the topics' rights and files out as GET_TOPIC and sends them back
-- as PUT_TOPIC. store_info holds the goods' info values, which SEARCH_UNUSED_INFO_VALUE looks at.
CREATE TABLE IF NOT EXISTS info (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    descr TEXT,
    tindex INTEGER DEFAULT 0,
    tlevel INTEGER DEFAULT 0,
    absindex INTEGER DEFAULT 0,
    folder INTEGER DEFAULT 0,
    kind_key TEXT,
    type_key TEXT,
    in_topic INTEGER DEFAULT 0,
    in_goods INTEGER DEFAULT 0,
    seo_code TEXT
);

CREATE TABLE IF NOT EXISTS info_value (
    id INTEGER PRIMARY KEY,
    info_id INTEGER,
    name TEXT,
    descr TEXT,
    kind_key TEXT,
    params TEXT,
    seo_code TEXT,
    pos INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS info_value_info ON info_value (info_id);

-- A goods item's info: one row per chosen value of a listed field, or one with value_id NULL and value_dec for
-- a decimal field.
CREATE TABLE IF NOT EXISTS store_info (
    id INTEGER PRIMARY KEY,
    store_id INTEGER,
    info_id INTEGER,
    value_id INTEGER,
    value_dec REAL
);
CREATE INDEX IF NOT EXISTS store_info_value ON store_info (value_id);
CREATE INDEX IF NOT EXISTS store_info_store ON store_info (store_id);

CREATE TABLE IF NOT EXISTS files_info (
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
CREATE INDEX IF NOT EXISTS files_info_elem ON files_info (elem_id);

CREATE TABLE IF NOT EXISTS files_info_value (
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
CREATE INDEX IF NOT EXISTS files_info_value_elem ON files_info_value (elem_id);

-- The alternative trees: each kind_key (key set ALT_TOPIC_KIND_KEY) is a tree of entries standing for topics.
CREATE TABLE IF NOT EXISTS alt_topic (
    id INTEGER PRIMARY KEY,
    kind_key TEXT,
    topic_id INTEGER,
    name TEXT,
    tindex INTEGER DEFAULT 0,
    tlevel INTEGER DEFAULT 0,
    absindex INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS alt_topic_topic ON alt_topic (topic_id);

-- Who may handle a topic's goods in the user frame, the price manager and the control store (0 or 1 each).
CREATE TABLE IF NOT EXISTS topic_right (
    id INTEGER PRIMARY KEY,
    topic_id INTEGER,
    group_id INTEGER,
    user_id INTEGER,
    for_frame INTEGER DEFAULT 0,
    for_price INTEGER DEFAULT 0,
    for_ctrl INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS topic_right_topic ON topic_right (topic_id);

-- Staff groups and users with full access to every topic.
CREATE TABLE IF NOT EXISTS topic_access (
    id INTEGER PRIMARY KEY,
    group_id INTEGER,
    user_id INTEGER
);

CREATE TABLE IF NOT EXISTS files_topic (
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
CREATE INDEX IF NOT EXISTS files_topic_elem ON files_topic (elem_id);

-- A set sent back leaves nothing pointing at a row that is gone: the values, files and goods' info of removed
-- fields, the files of removed values, and the rights, alternative entries, files and goods places of removed
-- topics.
INSERT OR IGNORE INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('info', 'info_value', 'info_id'),
    ('info', 'files_info', 'elem_id'),
    ('info', 'store_info', 'info_id'),
    ('info_value', 'files_info_value', 'elem_id'),
    ('topic', 'topic_right', 'topic_id'),
    ('topic', 'alt_topic', 'topic_id'),
    ('topic', 'files_topic', 'elem_id'),
    ('topic', 'topic_store', 'topic_id');

-- The shop's root topic 1 (its home page) stays the one topic at the top of the tree.
INSERT OR REPLACE INTO set_checks (operation, pos, check_sql, keyword, answer_text) VALUES
    ('PUT_TOPIC', 1, 'SELECT (SELECT COUNT(*) FROM topic WHERE id = 1 AND COALESCE(tindex, 0) = 0) = 0
                     OR (SELECT COUNT(*) FROM topic WHERE COALESCE(tindex, 0) = 0 AND id <> 1) > 0',
     'PHP_ERROR', 'The topic tree must keep topic 1 as its one topmost topic');
