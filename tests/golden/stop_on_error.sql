-- run: -e @SCRIPT@
-- run: -c 'select x from t'
-- With -e the first failure ends the session: the statements after it
-- never run, and the work before it that was not committed is rolled back
-- (the CREATE TABLE commits, as DDL does; the first INSERT does not stay).
create table t (x number(1));
insert into t values (1);
insert into t values (10);
select x from t;
