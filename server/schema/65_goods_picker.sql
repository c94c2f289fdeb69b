-- The goods picker: the topics whose goods each user's last PREPARE_PART_SELECT_STORE chose (the set
-- GET_PART_SELECT_STORE then sends their goods and placements), and the shop's stored search queries, which
-- the smart filter offers and the search lines' ":query" conditions run.
CREATE TABLE select_part (
    user_id INTEGER NOT NULL,
    topic_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, topic_id)
);

-- Also the key sets window's (its set brings them to the client as SMART_FILTER); one definition is kept.
CREATE TABLE IF NOT EXISTS smart_filter (
    id INTEGER PRIMARY KEY,
    place INTEGER NOT NULL DEFAULT 0,
    name TEXT,
    sql_txt TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

INSERT INTO private_tables (name) VALUES ('select_part');
