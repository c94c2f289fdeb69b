-- The shop's catalogue as the goods import and the topic picker see it: providers, the topic tree, the goods
-- and their places in topics. Read-only sets GET_DATA_EXCHANGE_RELATIVE (providers and topic names for the
-- import window) and GET_SELECT_TOPIC (the topic tree for the picker).
CREATE TABLE provider (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT NOT NULL,
    manager TEXT,
    phones TEXT,
    emails TEXT,
    store TEXT,
    serv_addr TEXT,
    serv_phone TEXT,
    notice TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE topic (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    tindex INTEGER NOT NULL DEFAULT 0,
    tlevel INTEGER NOT NULL DEFAULT 0,
    absindex INTEGER NOT NULL DEFAULT 0,
    no_visible INTEGER NOT NULL DEFAULT 0,
    kind_key TEXT
);

CREATE TABLE store (
    id INTEGER PRIMARY KEY,
    provider_id INTEGER,
    code_shop TEXT,
    code_prov TEXT,
    code_made TEXT,
    meas TEXT,
    name TEXT,
    no_visible INTEGER,
    status_key TEXT,
    kind_key TEXT,
    state_key TEXT,
    rating INTEGER,
    disc_group_id INTEGER,
    how INTEGER,
    pprice NUMERIC,
    pprice_curr_id INTEGER,
    rprice NUMERIC,
    rprice_curr_id INTEGER,
    price NUMERIC,
    price_curr_id INTEGER,
    price2 NUMERIC,
    price2_curr_id INTEGER,
    price3 NUMERIC,
    price3_curr_id INTEGER,
    min_order INTEGER,
    step_order INTEGER,
    seo_psu TEXT,
    in_xml INTEGER,
    templ_key TEXT,
    option_code TEXT,
    create_time TEXT,
    update_time TEXT
);
CREATE INDEX store_code_shop ON store (code_shop);
CREATE INDEX store_code_prov ON store (code_prov);
CREATE INDEX store_code_made ON store (code_made);
CREATE INDEX store_name ON store (name);

CREATE TABLE topic_store (
    id INTEGER PRIMARY KEY,
    topic_id INTEGER NOT NULL,
    store_id INTEGER NOT NULL,
    pos INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX topic_store_topic ON topic_store (topic_id);
CREATE INDEX topic_store_store ON topic_store (store_id);

INSERT INTO table_sets (name, pos, server_table, local_table, select_sql, files) VALUES
    ('GET_DATA_EXCHANGE_RELATIVE', 1, 'provider', 'CUT_PROVIDER', NULL, 0),
    ('GET_DATA_EXCHANGE_RELATIVE', 2, 'topic', 'CUT_TOPIC', NULL, 0),
    ('GET_SELECT_TOPIC', 1, 'topic', 'CUT_TOPIC', NULL, 0);
