-- The control store: the topics the last PREPARE_CONTROL_STORE of each user named; GET_CONTROL_STORE sends
-- their links to goods and those goods. The window sends its link changes row by row as UPDATE_CONTROL_STORE.
CREATE TABLE control_part (
    user_id INTEGER NOT NULL,
    topic_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, topic_id)
);
INSERT INTO private_tables (name) VALUES ('control_part');
