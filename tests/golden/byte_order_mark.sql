insert into b values (1);
-- run: -c 'create table b (x number(1))'
-- run: @SCRIPT@
-- run: - < @SCRIPT@
-- A UTF-8 byte-order mark before the first statement of a file or of
-- standard input is skipped: the INSERT on the first line runs each time.
select count(*) from b;
