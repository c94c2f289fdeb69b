-- The sets of the adverts, filter topics and brands windows. GET_ADVERT / PUT_ADVERT: the adverts' tree
-- (folders and adverts) with each advert's texts (HTML, their files in files_advert_text), goods and links;
-- GET_FILTER_TOPIC / PUT_FILTER_TOPIC: the filters the site offers per topic (on info fields); GET_BRAND /
-- PUT_BRAND: the brands (the price manager's brand table) and their files in files_brand.
CREATE TABLE IF NOT EXISTS advert (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    tindex INTEGER DEFAULT 0,
    tlevel INTEGER DEFAULT 0,
    absindex INTEGER DEFAULT 0,
    folder INTEGER DEFAULT 0,
    kind_key TEXT
);

CREATE TABLE IF NOT EXISTS advert_text (
    id INTEGER PRIMARY KEY,
    advert_id INTEGER,
    date_time TEXT,
    name TEXT,
    descr TEXT,
    kind_key TEXT,
    params TEXT,
    pos INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS advert_text_advert ON advert_text (advert_id);

-- elem_id: the goods advertised.
CREATE TABLE IF NOT EXISTS advert_goods (
    id INTEGER PRIMARY KEY,
    advert_id INTEGER,
    kind_key TEXT,
    elem_id INTEGER,
    params TEXT,
    comment TEXT,
    pos INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS advert_goods_advert ON advert_goods (advert_id);

-- obj_key: what is linked (kTopic, kGoods, ...), kind_key: how it is named (kId: by param_id).
CREATE TABLE IF NOT EXISTS advert_link (
    id INTEGER PRIMARY KEY,
    advert_id INTEGER,
    obj_key TEXT,
    kind_key TEXT,
    param_id INTEGER,
    params TEXT,
    comment TEXT,
    pos INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS advert_link_advert ON advert_link (advert_id);

CREATE TABLE IF NOT EXISTS files_advert_text (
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
CREATE INDEX IF NOT EXISTS files_advert_text_elem ON files_advert_text (elem_id);

CREATE TABLE IF NOT EXISTS filter_topic (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    topic_id INTEGER,
    info_id INTEGER,
    name TEXT,
    kind_key TEXT,
    use_sub_topic INTEGER DEFAULT 0,
    pos INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS filter_topic_topic ON filter_topic (topic_id);

CREATE TABLE IF NOT EXISTS files_brand (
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
CREATE INDEX IF NOT EXISTS files_brand_elem ON files_brand (elem_id);

-- A set sent back leaves nothing of a removed row: an advert's texts, goods and links, then (the set sends its
-- texts after the adverts) the files of the texts gone; a brand's files. Goods that name a removed brand keep
-- their rows, and filters of removed topics or info fields stay until the filter set is sent.
INSERT OR IGNORE INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('advert', 'advert_text', 'advert_id'),
    ('advert', 'advert_goods', 'advert_id'),
    ('advert', 'advert_link', 'advert_id'),
    ('advert_text', 'files_advert_text', 'elem_id'),
    ('brand', 'files_brand', 'elem_id');
