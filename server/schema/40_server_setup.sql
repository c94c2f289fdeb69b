-- Server setup, backup and restore (sc_server.php). A backup brings the shop's files through the set
-- SHOP_DOWNLOAD, which covers every files table of the shop; a restore sends them back with UPLOAD_FILES
-- under SHOP_UPLOAD. Reading the setup needs the right SERVER_SETUP, changing it that right to edit; the
-- administrator holds every right, the manager may look at the setup.
INSERT INTO table_sets (name, pos, server_table, local_table, select_sql, files) VALUES
    ('SHOP_DOWNLOAD', 1, 'files_demo', 'FILES_DEMO', 'SELECT files_demo.*, files_demo.id AS base_id FROM files_demo', 1);

INSERT OR IGNORE INTO user_rights (user_id, operation, can_write) VALUES (2, 'SERVER_SETUP', 0);
