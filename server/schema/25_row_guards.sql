-- Rights on single rows: a row-upload operation whose rows need more than the operation's right names a
-- check per server table. The check is a query of the shop's own (never text from a request) that takes
-- the row's :id and the user's :user_id and counts above 0 when the user may change that row; "Update" and
-- "Delete" commands under the operation refuse a row that fails it, and nothing of the request is kept.
CREATE TABLE row_guards (
    operation TEXT NOT NULL,
    server_table TEXT NOT NULL,
    check_sql TEXT NOT NULL,
    PRIMARY KEY (operation, server_table)
);
