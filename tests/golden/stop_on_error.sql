-- kxsql: -e
-- With -e the first failure ends the session; the statements after it
-- never run.
create table t (x number(1));
insert into t values (1);
insert into t values (10);
select x from t;
